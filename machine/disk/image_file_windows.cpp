// The image file on Windows: positioned ReadFile/WriteFile, a change check on the file's size
// and last-write time, and LockFileEx over the whole file while a change is written.
#include <windows.h>

#include <cstdint>

#include "machine/disk/image_file.h"

struct ImageFile {
    HANDLE h = INVALID_HANDLE_VALUE;
    bool writable = false;
    HostRefusal write_refused = HostRefusal::none;
    uint64_t size = 0;
    FILETIME written{};
    ImageRefusal refused = ImageRefusal::none;
    uint32_t refusals = 0;
    uint64_t writes_left = UINT64_MAX;  // image_file_cut_after
    ~ImageFile() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

namespace {

HostRefusal open_refused = HostRefusal::none;

std::wstring wide(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

bool status(HANDLE h, uint64_t& size, FILETIME& written) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return false;
    size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    written = info.ftLastWriteTime;
    return true;
}

OVERLAPPED at_offset(uint64_t at) {
    OVERLAPPED o{};
    o.Offset = DWORD(at);
    o.OffsetHigh = DWORD(at >> 32);
    return o;
}

bool refuse(ImageFile& f, ImageRefusal why) {
    f.refused = why;
    f.refusals++;
    return false;
}

}  // namespace

std::shared_ptr<ImageFile> image_file_open(const std::string& path, std::string& error) {
    auto f = std::make_shared<ImageFile>();
    const std::wstring name = wide(path);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // The read-only attribute makes a read-only volume even where the open for writing would
    // succeed (an administrator, or Wine run by root, where the attribute is only mode bits).
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
        f->h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    f->writable = f->h != INVALID_HANDLE_VALUE;
    open_refused = HostRefusal::none;
    if (!f->writable) {
        // Another program holding the file for writing (an emulator that shares reading
        // only) is no read-only file: the notices say who holds it.
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
            f->write_refused = host_refusal_of(GetLastError());
        f->h = CreateFileW(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (f->h == INVALID_HANDLE_VALUE || !status(f->h, f->size, f->written)) {
        const DWORD why = GetLastError();
        open_refused = host_refusal_of(why);
        error = path + (why == ERROR_SHARING_VIOLATION || why == ERROR_LOCK_VIOLATION
                            ? ": cannot be opened, being in use by another program"
                            : ": cannot be opened");
        return nullptr;
    }
    if (GetFileType(f->h) != FILE_TYPE_DISK) {
        error = path + ": not a disk image file";
        return nullptr;
    }
    return f;
}

uint64_t image_file_size(const ImageFile& f) {
    return f.size;
}

HostRefusal image_file_write_refusal(const ImageFile& f) {
    return f.write_refused;
}

HostRefusal image_file_open_refusal() {
    return open_refused;
}

bool image_file_writable(const ImageFile& f) {
    return f.writable;
}

bool image_file_read(ImageFile& f, uint64_t at, void* buf, size_t n) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        OVERLAPPED o = at_offset(at);
        DWORD got = 0;
        const DWORD ask = DWORD(n > 0x40000000 ? 0x40000000 : n);
        if (!ReadFile(f.h, p, ask, &got, &o) || got == 0) return false;
        p += got;
        at += got;
        n -= got;
    }
    return true;
}

bool image_file_write(ImageFile& f, uint64_t at, const void* buf, size_t n) {
    if (!f.writable || f.writes_left == 0) return false;
    if (f.writes_left != UINT64_MAX) f.writes_left--;
    auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        OVERLAPPED o = at_offset(at);
        DWORD put = 0;
        const DWORD ask = DWORD(n > 0x40000000 ? 0x40000000 : n);
        if (!WriteFile(f.h, p, ask, &put, &o) || put == 0) return false;
        p += put;
        at += put;
        n -= put;
    }
    return true;
}

// The lock comes first: a writer that takes it between the check and our write would go
// unnoticed. The identity our own change leaves is read before the lock is let go.
bool image_file_begin_write(ImageFile& f) {
    if (!f.writable)
        return refuse(f, f.write_refused == HostRefusal::in_use ? ImageRefusal::locked
                                                                : ImageRefusal::read_only);
    OVERLAPPED o{};
    if (!LockFileEx(f.h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &o))
        return refuse(f, ImageRefusal::locked);
    uint64_t size = 0;
    FILETIME written{};
    if (status(f.h, size, written) && size == f.size &&
        CompareFileTime(&written, &f.written) == 0) {
        f.refused = ImageRefusal::none;
        return true;
    }
    OVERLAPPED u{};
    UnlockFileEx(f.h, 0, MAXDWORD, MAXDWORD, &u);
    return refuse(f, ImageRefusal::changed);
}

ImageRefusal image_file_refusal(const ImageFile& f) {
    return f.refused;
}

uint32_t image_file_refusals(const ImageFile& f) {
    return f.refusals;
}

void image_file_end_write(ImageFile& f) {
    status(f.h, f.size, f.written);
    OVERLAPPED o{};
    UnlockFileEx(f.h, 0, MAXDWORD, MAXDWORD, &o);
}

bool image_file_sync(ImageFile& f) {
    return FlushFileBuffers(f.h) != 0;
}

void image_file_cut_after(ImageFile& f, uint64_t writes) {
    f.writes_left = writes;
}
