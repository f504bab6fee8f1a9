// The system's file dialog (IFileOpenDialog). It picks files or folders but never either in
// one dialog, so a game folder is picked through one of its save files: a SAVEn.ZRS stands for
// its folder, any other file for itself (a disk image, known by its content later). The places
// opened last are listed at the top of the dialog's side bar, and it starts in the newest; an
// image picked again opens where it was opened last (IMAGE::PATH).
#include <windows.h>
// After windows.h, which they need.
#include <shobjidl.h>

#include <cwchar>
#include <string>
#include <vector>

#include "host/os/os.h"
#include "host/os/wide.h"
#include "host/place/places.h"
#include "host/sdl/chooser.h"

namespace {

HWND owner = nullptr;

// Releases a COM interface at the end of its scope.
template <class T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p) p->Release();
    }
};

// The folder a place lies in: itself, or an image's folder.
std::wstring folder_of(const Place& p) {
    std::wstring w = os_wide(p.path);
    DWORD a = GetFileAttributesW(w.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return w;
    const size_t slash = w.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"" : w.substr(0, slash);
}

bool set_folder(IFileOpenDialog* d, const std::wstring& folder, bool as_start) {
    Com<IShellItem> item;
    if (folder.empty() ||
        FAILED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(&item.p))))
        return false;
    return SUCCEEDED(as_start ? d->SetFolder(item.p) : d->AddPlace(item.p, FDAP_TOP));
}

std::wstring picked(const std::wstring& title, const std::vector<Place>& places) {
    Com<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog.p))))
        return L"";
    const bool ja = os_locale_japanese();
    const COMDLG_FILTERSPEC kinds[] = {
        {ja ? L"\u30BB\u30FC\u30D6\u30D5\u30A1\u30A4\u30EB\u3068\u30C7\u30A3\u30B9\u30AF"
              L"\u30A4\u30E1\u30FC\u30B8"
            : L"Save files and disk images",
         L"SAVE?.ZRS;*.hdi;*.nhd;*.fdi;*.d88;*.d98;*.88d;*.98d;*.hdm;*.xdf;*.dup;*.tfd;*.img;"
         L"*.hdd;*.thd;*.slh;*.vhd;*.hdn;*.nfd;*.vfd;*.fdd;*.dcp;*.dcu;*.dip;*.fim"},
        {ja ? L"\u3059\u3079\u3066\u306E\u30D5\u30A1\u30A4\u30EB" : L"All files", L"*.*"},
    };
    DWORD flags = 0;
    dialog.p->GetOptions(&flags);
    dialog.p->SetOptions(flags | FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR);
    dialog.p->SetFileTypes(UINT(std::size(kinds)), kinds);
    dialog.p->SetTitle(title.c_str());
    // Added at the top one by one: the oldest first, so that the newest ends up on top.
    for (auto p = places.rbegin(); p != places.rend(); ++p)
        set_folder(dialog.p, folder_of(*p), false);
    if (!places.empty()) set_folder(dialog.p, folder_of(places.front()), true);
    if (FAILED(dialog.p->Show(owner))) return L"";  // cancelled
    Com<IShellItem> item;
    wchar_t* path = nullptr;
    if (FAILED(dialog.p->GetResult(&item.p)) ||
        FAILED(item.p->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return L"";
    // A save file picked stands for its folder: the session takes it so, as from a drop.
    std::wstring out = path;
    CoTaskMemFree(path);
    return out;
}

}  // namespace

void chooser_set_owner(const ChooserOwner& o) {
    owner = static_cast<HWND>(o.hwnd);
}

std::string choose_place(const std::string& title) {
    const std::vector<Place> places = places_read(places_file());
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring path = picked(os_wide(title), places);
    if (SUCCEEDED(init)) CoUninitialize();
    for (const Place& p : places)
        if (!p.inner.empty() && _wcsicmp(os_wide(p.path).c_str(), path.c_str()) == 0)
            return place_arg(p);
    return os_utf8(path);
}
