#include "platform/win32/Win32Image.h"

#include <ocidl.h>
#include <olectl.h>

#include <cstring>
#include <cwctype>
#include <string>

namespace fennelpad::win32 {

namespace {

// The banner and any other picture: the program's RCDATA resource of that name.
IPicture* loadPicture(const std::string& name) {
    if (name.empty()) return nullptr;
    std::wstring resource(name.begin(), name.end());
    for (wchar_t& c : resource) c = static_cast<wchar_t>(std::towupper(c));
    const HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, resource.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (!found) return nullptr;
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes || size == 0) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return nullptr;
    void* target = GlobalLock(copy);
    if (!target) {
        GlobalFree(copy);
        return nullptr;
    }
    std::memcpy(target, bytes, size);
    GlobalUnlock(copy);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(copy, TRUE, &stream))) {
        GlobalFree(copy);
        return nullptr;
    }
    IPicture* picture = nullptr;
    const HRESULT result =
        OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture));
    stream->Release();
    return SUCCEEDED(result) ? picture : nullptr;
}

}  // namespace

Win32Image::~Win32Image() {
    if (picture_) picture_->Release();
}

void Win32Image::createWindow(HWND parent) {
    window_ = createChild(0, L"STATIC", u"", shownStyle() | SS_BITMAP, parent);
    if (!window_) return;
    // A picture the program does not hold leaves the image empty; one it holds is shown unscaled.
    picture_ = loadPicture(design_.picture);
    OLE_HANDLE handle = 0;
    short type = PICTYPE_UNINITIALIZED;
    if (picture_ && SUCCEEDED(picture_->get_Type(&type)) && type == PICTYPE_BITMAP &&
        SUCCEEDED(picture_->get_Handle(&handle))) {
        SendMessageW(window_, STM_SETIMAGE, IMAGE_BITMAP,
                     reinterpret_cast<LPARAM>(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle))));
    }
    // Setting the image sizes the control to it; the design's size is the control's.
    applyGeometry();
}

}  // namespace fennelpad::win32
