// The host file a disk image lives in (image_file.cpp, over the host-file calls, with the lock
// and the identity per host in image_file_posix.cpp and image_file_windows.cpp);
// the containers read and write through these operations only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/host_refusal.h"

struct ImageFile;

// disk_open: opens `path` for reading and, when the host allows it, writing; null with a
// one-line reason in `error` when it cannot be opened at all.
std::shared_ptr<ImageFile> image_file_open(const std::string& path, std::string& error);
uint64_t image_file_size(const ImageFile& f);
bool image_file_writable(const ImageFile& f);
// The host notices: why the host refused to open the file for writing (`none` for a writable
// file, and for one kept read-only by its own read-only attribute or mode alone) ...
HostRefusal image_file_write_refusal(const ImageFile& f);
// ... and why the last image_file_open that gave null could not open it at all.
HostRefusal image_file_open_refusal();
// The containers: exactly n bytes at `at`, or false.
bool image_file_read(ImageFile& f, uint64_t at, void* buf, size_t n);
bool image_file_write(ImageFile& f, uint64_t at, const void* buf, size_t n);
// Before a change: false when the file changed on the disk since it was read (another
// program wrote it), another program holds a lock on it (or held it when it was opened, so
// that it was opened for reading only), or its name now leads elsewhere; else the lock is
// taken.
bool image_file_begin_write(ImageFile& f);
// Why the last image_file_begin_write said no, for the host's plain line about it (the DOS
// sees only a refused call): `none` after one that said yes.
// `replaced`: the name no longer leads to the file opened (another file renamed over it, or it
// was deleted), so a change would go where nobody would find it.
enum class ImageRefusal : uint8_t { none, read_only, changed, locked, replaced };
ImageRefusal image_file_refusal(const ImageFile& f);
// ... and how many times it has said no, so that the host knows whether the reason is new.
uint32_t image_file_refusals(const ImageFile& f);
// After a change: the lock is let go and the file's state as it is now is the one to compare.
void image_file_end_write(ImageFile& f);
bool image_file_sync(ImageFile& f);
// The tests: the file takes `writes` more writes and fails every one after them, as a disk
// does once the power is gone.
void image_file_cut_after(ImageFile& f, uint64_t writes);
// The tests: every write the file takes and every sync it makes from now on, in order, kept in
// `log` (null: none), so that a test can rebuild the file as any mix of them may have left it.
struct ImageFileEvent {
    uint64_t at = 0;
    std::vector<uint8_t> bytes;
    bool sync = false;  // a sync, which has no bytes
};
void image_file_record(ImageFile& f, std::vector<ImageFileEvent>* log);
