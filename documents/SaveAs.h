#pragma once

namespace fennelpad {

class App;

// The ordinary save: a name chosen in the save dialog, the memo written there, no message on success.
void SaveAs(App& app);

}  // namespace fennelpad
