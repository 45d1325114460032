/* The program's resources, shared by the resource script and the code. */
#pragma once

#define FENNELPAD_ICON 1
/* The RCDATA resources carry the names that the form designs use for their pictures, in capitals. */
