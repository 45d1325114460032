#pragma once
// A form's design as data: every adapter builds its widgets from it, so every adapter shows the same
// window. Positions and sizes are twips, relative to the container's client area.

#include <cstdint>
#include <string>
#include <vector>

namespace fennelpad::platform {

struct FontDesign {
    std::u16string name;  // the face asked for; an adapter substitutes where the system lacks it
    float points = 9.0f;
    int charset = 128;  // 128 = Shift-JIS
    bool bold = false;
};

enum class ControlKind { TextBox, CommandButton, Label, Frame, Image, Timer };

constexpr int kNoContainer = -1;
constexpr std::uint32_t kWhite = 0xFFFFFF;

struct ControlDesign {
    ControlKind kind = ControlKind::CommandButton;
    // Every member has its default here, so that a design names only what it sets ({.kind = ..., .left = ...}).
    std::string name{};        // "Text1", "Command2", ...
    std::u16string caption{};  // "&" marks the access key
    std::u16string toolTip{};
    float left = 0, top = 0, width = 0, height = 0;
    bool enabled = true;
    bool visible = true;
    int tabIndex = -1;     // -1: takes no focus
    bool hasFont = false;  // false: the form's font
    FontDesign font{};
    std::uint32_t backColor = kWhite;  // 0xRRGGBB
    bool transparent = false;          // labels: the container shows through
    int container = kNoContainer;      // index of the containing Frame, or the form
    int interval = 0;                  // timers: milliseconds
    std::string picture{};             // images: resource name
};

struct MenuItemDesign {
    std::string name;        // "mnuCut"
    std::u16string caption;  // "&" marks the access key
};

struct MenuDesign {
    std::string name;  // "mnuMenu"
    std::u16string caption;
    std::vector<MenuItemDesign> items;
};

enum class BorderStyle { Sizable, FixedSingle };

struct FormDesign {
    std::string name;  // "frmMain"
    std::u16string caption;
    BorderStyle border = BorderStyle::Sizable;
    bool minButton = true;
    bool maxButton = false;
    float clientWidth = 0, clientHeight = 0;
    FontDesign font;
    std::uint32_t backColor = 0xF0F0F0;
    bool hasIcon = true;       // the program's window icon
    bool startupForm = false;  // unloading it ends the program
    // The control that has the keyboard focus whenever the window is shown, or -1 for the first in tab
    // order that can take it; the tab order itself stays.
    int focusOnShow = -1;
    std::vector<ControlDesign> controls;  // the index is the control's id in events and calls
    std::vector<MenuDesign> menus;        // the index is the menu's id
};

}  // namespace fennelpad::platform
