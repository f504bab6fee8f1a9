// The system's file dialog (IFileOpenDialog). It picks files or folders but never either in
// one dialog, so a game folder is picked through one of its save files: a SAVEn.ZRS stands for
// its folder, any other file for itself (a disk image, known by its content later).
#include <windows.h>
// After windows.h, which they need.
#include <shobjidl.h>

#include <cwchar>
#include <string>

#include "host/chooser.h"

namespace {

std::wstring wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n);
    return out;
}

std::string utf8(const std::wstring& w) {
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// SAVE0.ZRS .. SAVE9.ZRS, in any case.
bool save_file_name(const std::wstring& name) {
    return name.size() == 9 && _wcsnicmp(name.c_str(), L"SAVE", 4) == 0 && name[4] >= L'0' &&
           name[4] <= L'9' && _wcsicmp(name.c_str() + 5, L".ZRS") == 0;
}

// Releases a COM interface at the end of its scope.
template <class T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p) p->Release();
    }
};

std::wstring picked(const std::wstring& title) {
    Com<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog.p))))
        return L"";
    const COMDLG_FILTERSPEC kinds[] = {
        {L"Save files and disk images",
         L"SAVE?.ZRS;*.hdi;*.nhd;*.fdi;*.d88;*.d98;*.88d;*.hdm;*.xdf;*.dup;*.tfd;*.img;*.hdd"},
        {L"Every file (disk images are known by their content)", L"*.*"},
    };
    DWORD flags = 0;
    dialog.p->GetOptions(&flags);
    dialog.p->SetOptions(flags | FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR);
    dialog.p->SetFileTypes(UINT(std::size(kinds)), kinds);
    dialog.p->SetTitle(title.c_str());
    if (FAILED(dialog.p->Show(nullptr))) return L"";  // cancelled
    Com<IShellItem> item;
    wchar_t* path = nullptr;
    if (FAILED(dialog.p->GetResult(&item.p)) ||
        FAILED(item.p->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return L"";
    std::wstring out = path;
    CoTaskMemFree(path);
    const size_t slash = out.find_last_of(L"\\/");
    if (slash != std::wstring::npos && save_file_name(out.substr(slash + 1))) out.resize(slash);
    return out;
}

}  // namespace

std::string choose_place(const std::string& title) {
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::string out = utf8(picked(wide(title)));
    if (SUCCEEDED(init)) CoUninitialize();
    return out;
}
