// DOS of the stand-in (interrupt 0x21): console character functions, the current volume's files
// behind DOS handles, interrupt vectors, memory answers and program exit.
#include "machine/dos/dos.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "machine/machine.h"

namespace {

constexpr uint16_t DOS_ERR_INVALID_FUNCTION = 1;
constexpr uint16_t DOS_ERR_NOT_ENOUGH_MEMORY = 8;
constexpr uint16_t DOS_ERR_INVALID_BLOCK = 9;

// Handles 0 to 4 are the standard devices; files get 5 up to the usual FILES=20 limit.
constexpr uint16_t FIRST_FILE_HANDLE = 5;
constexpr uint16_t HANDLE_LIMIT = 20;

// Attribute bit of function 0x3C.
constexpr uint16_t ATTR_READ_ONLY = 0x01;

// Function 0x09 reads at most one segment looking for the '$'.
constexpr size_t PRINT_MAX = 0x10000;

Dos& dos() {
    return mach().dos;
}

void ok(Regs& r) {
    r.flags &= uint16_t(~FLAG_CARRY);
}

void fail(Regs& r, uint16_t code) {
    r.flags |= FLAG_CARRY;
    r.ax = code;
    if (code == DOS_ERR_ACCESS_DENIED) dos().denied++;
}

// The longest name a call may hand over, as the DOS path length.
constexpr size_t NAME_MAX_LENGTH = 128;

// The zero-terminated name a call hands over; false when it is longer than a DOS name may
// be. Such a name is refused, never cut short: its first part could name another file.
bool name_arg(const Regs& r, std::string& name) {
    name.clear();
    if (!r.ptr) return true;
    const char* p = static_cast<const char*>(r.ptr);
    const size_t n = strnlen(p, NAME_MAX_LENGTH + 1);
    if (n > NAME_MAX_LENGTH) return false;
    name.assign(p, n);
    return true;
}

Volume& volume() {
    return dos().volume;
}

uint16_t open_handle(VolFileId file, int mode) {
    Dos& d = dos();
    for (uint16_t h = FIRST_FILE_HANDLE; h < HANDLE_LIMIT; h++) {
        if (d.files.count(h)) continue;
        d.files[h] = DosFile{file, 0, mode, false, false, nullptr};
        return h;
    }
    return 0;
}

bool free_handle_left() {
    return dos().files.size() < size_t(HANDLE_LIMIT - FIRST_FILE_HANDLE);
}

DosFile* file_of(uint16_t handle) {
    auto it = dos().files.find(handle);
    return it == dos().files.end() ? nullptr : &it->second;
}

// Counts a call of the faulted function; true when this call is the one to go wrong.
bool fault_now(std::initializer_list<DosFaultKind> kinds) {
    DosFault& f = dos().fault;
    if (f.kind == DOS_FAULT_NONE || f.hit) return false;
    if (std::find(kinds.begin(), kinds.end(), f.kind) == kinds.end()) return false;
    if (++f.calls != f.nth) return false;
    f.hit = true;
    return true;
}

// What the name at DS:DX stands for on the volume; false with the DOS error set in `r` when the
// name cannot be handed over.
bool node_arg(Regs& r, VolNode& node) {
    std::string name;
    if (!name_arg(r, name)) {
        fail(r, DOS_ERR_PATH_NOT_FOUND);
        return false;
    }
    volume().ops->resolve(volume().state.get(), name, node);
    return true;
}

// The existing file or directory named at DS:DX; false with the DOS error set in `r` when there
// is none.
bool existing_arg(Regs& r, VolNode& node) {
    if (!node_arg(r, node)) return false;
    if (node.type != VOL_NONE) return true;
    fail(r, node.missing);
    return false;
}

// The largest file handed to the replace hook: far more than any file the host keeps.
constexpr uint64_t REPLACED_MAX = 16u << 20;

bool hook_wants(const VolNode& node) {
    const DosReplaceHook& h = dos().replace_hook;
    return node.type == VOL_FILE && h.wants && h.keep && h.wants(h.ctx, node.name);
}

// The whole of the open file `id` (named `name`) with its time, from its start.
bool read_whole(const Volume& v, VolFileId id, const std::string& name, DosReplaced& out) {
    out.name = name;
    out.bytes.clear();
    uint64_t size = 0;
    size_t got = 0;
    bool whole = v.ops->size(v.state.get(), id, size) && size <= REPLACED_MAX;
    if (whole) out.bytes.resize(size_t(size));
    return whole && v.ops->read(v.state.get(), id, 0, out.bytes.data(), out.bytes.size(), got) &&
           got == out.bytes.size() && v.ops->get_time(v.state.get(), id, out.date, out.time);
}

// Before `node` is emptied or deleted: the hook gets it as it is, when it wants it.
void keep_before_change(const VolNode& node) {
    if (!hook_wants(node)) return;
    DosReplaced old;
    if (dos_read_whole(volume(), node, old)) dos().replace_hook.keep(dos().replace_hook.ctx, old);
}

// Before the first change through a handle opened for writing.
void keep_before_write(DosFile& f) {
    if (!f.before) return;
    const std::shared_ptr<DosReplaced> old = std::move(f.before);
    dos().replace_hook.keep(dos().replace_hook.ctx, *old);
}

// 0x3C: create or truncate.
void create_file(Regs& r) {
    if (fault_now({DOS_FAULT_CREATE})) return fail(r, DOS_ERR_ACCESS_DENIED);
    VolNode node;
    if (!node_arg(r, node)) return;
    if (!free_handle_left()) return fail(r, DOS_ERR_TOO_MANY_OPEN);
    if (node.type == VOL_NONE && node.missing != DOS_ERR_FILE_NOT_FOUND)
        return fail(r, node.missing);
    if (node.type != VOL_NONE && (node.type != VOL_FILE || node.read_only))
        return fail(r, DOS_ERR_ACCESS_DENIED);
    VolFileId file = 0;
    const bool read_only = (r.cx & ATTR_READ_ONLY) != 0;
    keep_before_change(node);
    if (uint16_t err = volume().ops->create(volume().state.get(), node, read_only, file))
        return fail(r, err);
    r.ax = open_handle(file, 2);
    file_of(r.ax)->created = true;
    ok(r);
}

// 0x3D: open an existing file, AL = access mode.
void open_file(Regs& r) {
    if (fault_now({DOS_FAULT_OPEN})) return fail(r, DOS_ERR_ACCESS_DENIED);
    int mode = reg_lo(r.ax) & 0x07;
    if (mode > 2) return fail(r, DOS_ERR_INVALID_ACCESS);
    VolNode node;
    if (!existing_arg(r, node)) return;
    // DOS knows files and directories only: a directory, and anything else a volume holds, is
    // no file to open.
    if (node.type != VOL_FILE) return fail(r, DOS_ERR_ACCESS_DENIED);
    if (mode != 0 && node.read_only) return fail(r, DOS_ERR_ACCESS_DENIED);
    if (mode != 1 && node.unreadable) return fail(r, DOS_ERR_ACCESS_DENIED);
    if (!free_handle_left()) return fail(r, DOS_ERR_TOO_MANY_OPEN);
    VolFileId file = 0;
    if (uint16_t err = volume().ops->open(volume().state.get(), node, mode, file))
        return fail(r, err);
    // The file as it is, read through the handle just opened (a second, read-only open would
    // count with the host folder as the editor being back at its file list).
    std::shared_ptr<DosReplaced> before;
    if (mode != 0 && hook_wants(node)) {
        before = std::make_shared<DosReplaced>();
        if (!read_whole(volume(), file, node.name, *before)) before.reset();
    }
    r.ax = open_handle(file, mode);
    file_of(r.ax)->before = std::move(before);
    ok(r);
}

// 0x43: AL = 0 get the attributes of the file named at DS:DX into CX, AL = 1 set them from CX
// (only the read-only bit is kept).
void file_attributes(Regs& r) {
    constexpr uint16_t ATTR_DIRECTORY = 0x10, ATTR_ARCHIVE = 0x20;
    VolNode node;
    if (!existing_arg(r, node)) return;
    switch (reg_lo(r.ax)) {
        case 0:
            r.cx = node.type == VOL_DIR ? ATTR_DIRECTORY : ATTR_ARCHIVE;
            if (node.read_only) r.cx |= ATTR_READ_ONLY;
            return ok(r);
        case 1: {
            if (node.type == VOL_DIR) return fail(r, DOS_ERR_ACCESS_DENIED);
            const bool read_only = (r.cx & ATTR_READ_ONLY) != 0;
            if (uint16_t err = volume().ops->set_read_only(volume().state.get(), node, read_only))
                return fail(r, err);
            return ok(r);
        }
        default: return fail(r, DOS_ERR_INVALID_FUNCTION);
    }
}

// 0x3E: close handle BX. A file that cannot be flushed is still closed, and the close fails:
// only a close that succeeds means the bytes are on the disk.
void close_file(Regs& r) {
    if (r.bx < FIRST_FILE_HANDLE) return ok(r);  // the standard devices stay
    DosFile* f = file_of(r.bx);
    if (!f) return fail(r, DOS_ERR_INVALID_HANDLE);
    bool flushed = volume().ops->close(volume().state.get(), f->file);
    if (f->written && fault_now({DOS_FAULT_CLOSE})) flushed = false;
    dos().files.erase(r.bx);
    if (!flushed) return fail(r, DOS_ERR_ACCESS_DENIED);
    ok(r);
}

// 0x41: delete the file named at DS:DX. Read-only files and directories are refused.
void delete_file(Regs& r) {
    VolNode node;
    if (!existing_arg(r, node)) return;
    if (node.type == VOL_DIR || node.read_only) return fail(r, DOS_ERR_ACCESS_DENIED);
    keep_before_change(node);
    if (uint16_t err = volume().ops->remove(volume().state.get(), node)) return fail(r, err);
    ok(r);
}

// Console read through a handle: a line, ended by CR (followed by LF when there is room).
uint16_t read_console(uint8_t* buf, uint16_t n) {
    uint16_t got = 0;
    while (got < n) {
        uint8_t b = console_read_byte();
        console_write_byte(b);
        buf[got++] = b;
        if (b == 0x0D) {
            console_write_byte(0x0A);
            if (got < n) buf[got++] = 0x0A;
            break;
        }
    }
    return got;
}

// 0x3F: read CX bytes from handle BX.
void read_file(Regs& r) {
    uint8_t* buf = static_cast<uint8_t*>(r.ptr);
    if (r.cx > 0 && !buf) return fail(r, DOS_ERR_INVALID_ACCESS);
    if (r.bx <= 2) {
        r.ax = read_console(buf, r.cx);
        return ok(r);
    }
    if (r.bx < FIRST_FILE_HANDLE) {  // AUX and PRN: nothing comes
        r.ax = 0;
        return ok(r);
    }
    DosFile* f = file_of(r.bx);
    if (!f) return fail(r, DOS_ERR_INVALID_HANDLE);
    if (f->mode == 1) return fail(r, DOS_ERR_ACCESS_DENIED);
    size_t got = 0;
    if (!volume().ops->read(volume().state.get(), f->file, f->pos, buf, r.cx, got))
        return fail(r, DOS_ERR_ACCESS_DENIED);
    f->pos += got;
    r.ax = uint16_t(got);
    ok(r);
}

// A write the fault hook makes go wrong: the medium takes `stored` bytes of it, then reports
// the disk full or an I/O error, and what it took is put back (the old bytes, the old size)
// as every volume kind puts back a write it could not finish.
VolStored faulted_write(const VolumeOps& ops, void* vol, VolFileId file, uint64_t at,
                        const uint8_t* buf, size_t n, uint64_t size) {
    const DosFault& fault = dos().fault;
    const size_t part = std::min<size_t>(fault.stored, n);
    std::vector<uint8_t> before(at < size ? size_t(std::min<uint64_t>(part, size - at)) : 0);
    size_t got = 0;
    const bool kept =
        ops.read(vol, file, at, before.data(), before.size(), got) && got == before.size();
    if (part > 0 && kept && ops.write(vol, file, at, buf, part) == VolStored::all) {
        if (!before.empty()) ops.write(vol, file, at, before.data(), before.size());
        if (at + part > size) ops.set_size(vol, file, size);
    }
    return fault.kind == DOS_FAULT_DISK_FULL ? VolStored::disk_full : VolStored::failed;
}

// 0x40: write CX bytes to handle BX. A zero-length write sets the file's size to the current
// position, as DOS does. Dos::disk_free bounds how far files may grow. All the bytes are
// stored or none: a write that does not fit stores nothing and reports 0 bytes.
void write_file(Regs& r) {
    const uint8_t* buf = static_cast<const uint8_t*>(r.ptr);
    if (r.cx > 0 && !buf) return fail(r, DOS_ERR_INVALID_ACCESS);
    if (r.bx <= 2) {
        for (uint16_t i = 0; i < r.cx; i++) console_write_byte(buf[i]);
        r.ax = r.cx;
        return ok(r);
    }
    if (r.bx < FIRST_FILE_HANDLE) {  // AUX and PRN swallow what they get
        r.ax = r.cx;
        return ok(r);
    }
    DosFile* f = file_of(r.bx);
    if (!f) return fail(r, DOS_ERR_INVALID_HANDLE);
    if (f->mode == 0) return fail(r, DOS_ERR_ACCESS_DENIED);
    Dos& d = dos();
    void* vol = volume().state.get();
    const VolumeOps& ops = *volume().ops;
    uint64_t size = 0;
    if (!ops.size(vol, f->file, size)) return fail(r, DOS_ERR_ACCESS_DENIED);
    const uint64_t at = f->pos;
    // Bytes over existing ones always fit; bytes past the end (a gap left by a seek included)
    // take disk space.
    const uint64_t end = at + r.cx;
    uint64_t growth = end > size ? end - size : 0;
    if (r.cx == 0) {
        growth = at > size ? at - size : 0;
        if (growth > d.disk_free) return fail(r, DOS_ERR_ACCESS_DENIED);
        keep_before_write(*f);
        if (ops.set_size(vol, f->file, at) != VolStored::all) return fail(r, DOS_ERR_ACCESS_DENIED);
        d.disk_free -= growth;
        f->written = true;
        r.ax = 0;
        return ok(r);
    }
    if (growth > d.disk_free) {
        r.ax = 0;
        return ok(r);
    }
    keep_before_write(*f);
    const bool faulted = fault_now({DOS_FAULT_WRITE, DOS_FAULT_DISK_FULL});
    const VolStored stored = faulted ? faulted_write(ops, vol, f->file, at, buf, r.cx, size)
                                     : ops.write(vol, f->file, at, buf, r.cx);
    switch (stored) {
        case VolStored::all: break;
        case VolStored::disk_full: r.ax = 0; return ok(r);
        case VolStored::failed: return fail(r, DOS_ERR_ACCESS_DENIED);
    }
    f->pos = end;
    d.disk_free -= growth;
    f->written = true;
    r.ax = r.cx;
    ok(r);
}

// 0x42: move the file pointer; AL = origin, CX:DX = signed offset; DX:AX = new position.
void seek_file(Regs& r) {
    uint8_t whence = reg_lo(r.ax);
    if (whence > 2) return fail(r, DOS_ERR_INVALID_FUNCTION);
    if (r.bx < FIRST_FILE_HANDLE) {  // devices have no position
        r.ax = r.dx = 0;
        return ok(r);
    }
    DosFile* f = file_of(r.bx);
    if (!f) return fail(r, DOS_ERR_INVALID_HANDLE);
    const int32_t offset = int32_t((uint32_t(r.cx) << 16) | r.dx);
    uint64_t base = 0;
    if (whence == 1) base = f->pos;
    if (whence == 2 && !volume().ops->size(volume().state.get(), f->file, base))
        return fail(r, DOS_ERR_INVALID_FUNCTION);
    // A position before the start of the file is refused and the pointer stays.
    if (offset < 0 && uint64_t(-int64_t(offset)) > base) return fail(r, DOS_ERR_INVALID_FUNCTION);
    f->pos = base + uint64_t(int64_t(offset));
    r.ax = uint16_t(uint32_t(f->pos) & 0xFFFF);
    r.dx = uint16_t(uint32_t(f->pos) >> 16);
    ok(r);
}

// 0x57: AL = 0 get, 1 set the file's date (DX) and time (CX).
void file_time(Regs& r) {
    uint8_t sub = reg_lo(r.ax);
    if (sub > 1) return fail(r, DOS_ERR_INVALID_FUNCTION);
    DosFile* f = file_of(r.bx);
    if (!f) return fail(r, DOS_ERR_INVALID_HANDLE);
    void* vol = volume().state.get();
    if (sub == 0) {
        if (!volume().ops->get_time(vol, f->file, r.dx, r.cx))
            return fail(r, DOS_ERR_ACCESS_DENIED);
        return ok(r);
    }
    if (!volume().ops->set_time(vol, f->file, r.dx, r.cx)) return fail(r, DOS_ERR_ACCESS_DENIED);
    ok(r);
}

// 0x09: the text at DS:DX up to '$'.
void print_string(const Regs& r) {
    const uint8_t* p = static_cast<const uint8_t*>(r.ptr);
    if (!p) return;
    for (size_t i = 0; i < PRINT_MAX && p[i] != '$'; i++) console_write_byte(p[i]);
}

}  // namespace

bool dos_read_whole(const Volume& v, const VolNode& node, DosReplaced& out) {
    VolFileId id = 0;
    if (node.type != VOL_FILE || node.unreadable || v.ops->open(v.state.get(), node, 0, id) != 0)
        return false;
    const bool whole = read_whole(v, id, node.name, out);
    v.ops->close(v.state.get(), id);
    return whole;
}

void dos_close_all() {
    Dos& d = dos();
    for (auto& [handle, f] : d.files) d.volume.ops->close(d.volume.state.get(), f.file);
    d.files.clear();
}

// int 0x21: DOS function in AH.
void dos_int21(Regs& r) {
    Machine& m = mach();
    m.dos.calls++;
    uint8_t fn = reg_hi(r.ax);
    switch (fn) {
        case 0x00:  // terminate
            throw DosExit{0};
        case 0x01: {  // console input with echo
            uint8_t b = console_read_byte();
            console_write_byte(b);
            set_lo(r.ax, b);
            break;
        }
        case 0x02:  // character output, DL
            console_write_byte(reg_lo(r.dx));
            set_lo(r.ax, reg_lo(r.dx));
            break;
        case 0x06:  // direct console I/O: DL = 0xFF input (ZF set when none), else output
            if (reg_lo(r.dx) == 0xFF) {
                machine_request_input(false);
                if (console_key_waiting()) {
                    set_lo(r.ax, console_read_byte());
                    r.flags &= uint16_t(~FLAG_ZERO);
                } else {
                    set_lo(r.ax, 0);
                    r.flags |= FLAG_ZERO;
                }
            } else {
                console_write_byte(reg_lo(r.dx));
                set_lo(r.ax, reg_lo(r.dx));
            }
            break;
        case 0x07:  // direct console input without echo
        case 0x08:  // console input without echo (no break key here)
            set_lo(r.ax, console_read_byte());
            break;
        case 0x09:  // print the '$'-terminated string at DS:DX
            print_string(r);
            set_lo(r.ax, '$');
            break;
        case 0x0B:  // console input status
            machine_request_input(false);
            set_lo(r.ax, console_key_waiting() ? 0xFF : 0x00);
            break;
        case 0x25: {  // set vector AL to DS:DX
            uint8_t v = reg_lo(r.ax);
            m.vectors[v] = FarAddr{r.ds, r.dx};
            char line[32];
            std::snprintf(line, sizeof line, "dos setvect %02X", v);
            machine_trace(line);
            break;
        }
        case 0x35: {  // get vector AL into ES:BX
            FarAddr a = m.vectors[reg_lo(r.ax)];
            r.es = a.seg;
            r.bx = a.off;
            break;
        }
        case 0x3C: create_file(r); break;
        case 0x3D: open_file(r); break;
        case 0x3E: close_file(r); break;
        case 0x3F: read_file(r); break;
        case 0x41: delete_file(r); break;
        case 0x40: write_file(r); break;
        case 0x42: seek_file(r); break;
        case 0x43: file_attributes(r); break;
        case 0x57: file_time(r); break;
        // The program's memory comes from the machine's own heap; DOS has none to give.
        case 0x48:  // allocate: BX = largest block available
            r.bx = 0;
            fail(r, DOS_ERR_NOT_ENOUGH_MEMORY);
            break;
        case 0x49:  // free: no block was ever handed out
            fail(r, DOS_ERR_INVALID_BLOCK);
            break;
        case 0x4A:  // resize
            r.bx = 0;
            fail(r, DOS_ERR_NOT_ENOUGH_MEMORY);
            break;
        case 0x4C:  // terminate with return code AL
            throw DosExit{reg_lo(r.ax)};
        default:  // a function this DOS does not offer
            fail(r, DOS_ERR_INVALID_FUNCTION);
            break;
    }
}
