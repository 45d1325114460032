#pragma once

namespace fennelpad {

class App;

// Loads a file chosen in the open dialog into the memo, as code page text taken as it stands.
void OpenText(App& app);

}  // namespace fennelpad
