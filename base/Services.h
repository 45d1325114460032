#pragma once
// The port services the commands use: the platform (clock, dialogs, clipboard, shell, screen), its file
// system, and message boxes under the program's title. The windows hand it to each command together
// with the controls and the shared state that command works on.

#include "platform/FileSystem.h"
#include "platform/Platform.h"

#include <string>

namespace fennelpad {

inline const std::u16string kAppTitle = u"fennelpad";

struct Services {
    explicit Services(platform::Platform& p) : platform(p), files(p.fileSystem()) {}

    // A message box with the application title as caption; returns the answer.
    platform::MsgBoxAnswer msgBox(const std::u16string& prompt, platform::MsgBoxStyle style,
                                  platform::BoxLayer layer = platform::BoxLayer::OverProgram) const {
        return platform.msgBox(prompt, style, kAppTitle, layer);
    }

    platform::Platform& platform;
    platform::FileSystem& files;
};

}  // namespace fennelpad
