/*
 * Opens a folder or a disk image as one volume and reads and writes save files through that
 * volume's operations, so both kinds of place take the same path. Opening fills a SavePlace with
 * the volume and its history store, and a write needs both. A write first makes the checks that
 * change nothing, then hands the old files to the history, then writes the backup and last the
 * save. When an operation fails, the image's own reason, if it gives one, replaces the general
 * message.
 */
#include "host/saves/save_place.h"

#include <cstdio>

#include "app/save.h"
#include "host/os/os.h"
#include "host/place/notice.h"
#include "host/saves/save_fields.h"
#include "machine/disk/fat.h"
#include "machine/dos/dos_name.h"
#include "machine/dos/dos_time.h"
#include "machine/dos/hostfile.h"

namespace {

// Shared by all places and kept until it is set again; null means no call. It runs after both
// files have been looked up, so whatever it changes meets nodes that were resolved earlier.
void (*before_write)() = nullptr;

std::string name_of(const SavePlace& p) {
    return p.arg;
}

// Why the image refused a change, in the player's words; "" when it did not say.
std::string image_refusal_line(const SavePlace& p) {
    // A folder, or an image without an open file, has no refusal to ask about; the empty string
    // makes write_failed use its own words.
    if (p.where != GameDir::image || !p.image.file) return "";
    switch (image_file_refusal(*p.image.file)) {
        case ImageRefusal::changed:
            return "the image " + name_of(p) +
                   " was changed by another program since it was read, so nothing was written: "
                   "close that program and try again";
        case ImageRefusal::locked:
            return "the image " + name_of(p) +
                   " is in use by another program (an emulator?), so nothing was written: close "
                   "that program and try again";
        case ImageRefusal::read_only:
            return "the image " + name_of(p) + " is read-only, so nothing was written";
        case ImageRefusal::replaced:
            return "the image " + name_of(p) +
                   " was replaced by another file or deleted since it was read, so nothing was "
                   "written: open it again and try again";
        case ImageRefusal::none: break;
    }
    return "";
}

// `how` is the end of the sentence, such as "cannot be made". A reason from the image replaces the
// whole line, file name included.
std::string write_failed(const SavePlace& p, const std::string& file, const std::string& how) {
    const std::string why = image_refusal_line(p);
    return why.empty() ? file + " in " + name_of(p) + " " + how : why;
}

// Writes the SAVE_SIZE bytes into the open file and closes it: the file time set when given.
bool write_close(const Volume& v, VolFileId id, const uint8_t* bytes, const uint16_t* when) {
    void* s = v.state.get();
    // Anything short of a full store counts as failure, and the file time is then left alone.
    bool ok = v.ops->write(s, id, 0, bytes, SAVE_SIZE) == VolStored::all;
    if (ok && when) ok = v.ops->set_time(s, id, when[0], when[1]);
    // The close stands left of the && so that the file is closed even after a failed write; a
    // close that fails makes the whole write fail.
    return v.ops->close(s, id) && ok;
}

std::string history_failed_line(const std::string& why) {
    return os_locale_japanese()
               ? "履歴を残せませんでした（" + why + "）。セーブはそのまま書き込みます"
               : "the history could not be kept (" + why + "); the save is written all the same";
}

}  // namespace

bool save_place_open(const Options& o, const std::string& arg, SavePlace& out, std::string& error) {
    Options po = o;
    po.dir = arg;
    out = SavePlace{};
    out.arg = arg;
    std::vector<std::string> lines;
    std::string note;
    out.where = game_dir_open(po, out.image, note, &lines);
    if (out.where == GameDir::refused) {
        error = lines.empty() ? "'" + arg + "' cannot be opened" : lines[0];
        // The first line is the message and the others are directories: the lines "X", "A", "B"
        // become "X (2 directories: A, B)".
        if (lines.size() > 1) error += " (" + std::to_string(lines.size() - 1) + " directories: ";
        for (size_t i = 1; i < lines.size(); i++)
            error += lines[i] + (i + 1 < lines.size() ? ", " : ")");
        return false;
    }
    host_files_init();
    out.volume = out.where == GameDir::image ? fat_volume(out.image.fat) : volume_host(arg);
    // Takes `po`, not `o`, so that the history belongs to `arg` and not to the directory in the
    // caller's options.
    out.history = history_place_for(po, out.where, out.image, false);
    return true;
}

HistoryPlace history_place_for(const Options& o, GameDir where, const ImageMounted& image,
                               bool scripted) {
    std::string root = o.history_dir;
    if (root.empty() && !scripted) root = history_default_root();
    // Made absolute so that the store does not depend on how the path was written; an empty root
    // means no store was named and is left empty.
    if (!root.empty()) root = os_absolute_path(root);
    const std::string dir = o.dir.empty() ? "." : o.dir;
    if (where == GameDir::image) {
        // The folder inside as DOS names it, however it was written (case, separators).
        std::string inner = "\\";
        for (const std::string& part : dos_name_split(image.dir))
            inner += (inner.size() > 1 ? "\\" : "") + dos_name_key(part);
        // The partition is the one recorded in the mounted image, not the option; a disk number
        // that is not positive counts as disk 1.
        return history_place(root, os_absolute_path(game_dir_image(dir)), image.partition,
                             unsigned(o.disk > 0 ? o.disk : 1), inner);
    }
    return history_place(root, os_absolute_path(dir), 0, 0, "");
}

// A directory of that name also counts as not existing, since only VOL_FILE does. `out` is not
// filled then.
bool save_place_read(const SavePlace& p, const std::string& name, DosReplaced& out, bool& exists) {
    VolNode node;
    p.volume.ops->resolve(p.volume.state.get(), name, node);
    exists = node.type == VOL_FILE;
    return exists && dos_read_whole(p.volume, node, out);
}

void history_keep_replaced(const HistoryPlace& h, const DosReplaced& old) {
    // An empty file holds nothing to lose (a backup the editor made and could not write).
    if (h.folder.empty() || history_file_name(old.name).empty() || old.bytes.empty()) return;
    std::string error;
    // The entry carries the old file's own date and time, not the moment of the replacement.
    if (!history_keep(h, old.name, old.bytes, dos_time_unpack(old.date, old.time),
                      history_bounds_from_env(), error))
        notice(history_failed_line(error), false);
}

// The save is opened for writing only after its backup has been written and closed, so a failure
// at an earlier step leaves the old save unwritten.
bool save_place_write(SavePlace& p, int slot, const std::vector<uint8_t>& bytes, uint16_t date,
                      uint16_t time, std::string& error) {
    const Volume& v = p.volume;
    void* s = v.state.get();
    const std::string save = slot_file_name(slot);
    char backup_name[BACKUP_NAME_SIZE];
    backup_name_build(save.c_str(), backup_name);
    const std::string backup = backup_name;
    const uint16_t when[2] = {date, time};
    // write_close takes SAVE_SIZE bytes from a bare pointer, so a shorter vector would be read
    // past its end.
    if (bytes.size() != size_t(SAVE_SIZE)) {
        error = "a save is " + std::to_string(SAVE_SIZE) + " bytes";
        return false;
    }
    if (p.where == GameDir::image && p.image.file && !image_file_writable(*p.image.file)) {
        error = "the image " + p.arg + " is read-only, so nothing was written";
        return false;
    }
    // Separate from the check above: the image file may be writable on the host while the disk it
    // holds is marked as protected.
    if (p.where == GameDir::image && p.image.write_protected) {
        error = "the disk in the image " + p.arg +
                " is write-protected (its emulator's switch), so nothing was written";
        return false;
    }
    VolNode save_node, backup_node;
    v.ops->resolve(s, save, save_node);
    v.ops->resolve(s, backup, backup_node);
    // Both names are checked before either file is touched, so an unusable backup stops the write
    // while the save is still whole. A name that does not exist passes.
    for (const VolNode* n : {&save_node, &backup_node}) {
        const std::string& file = n == &save_node ? save : backup;
        if (n->type == VOL_DIR || n->type == VOL_OTHER) {
            error = file + " in " + p.arg + " is not a file, so nothing was written";
            return false;
        }
        if (n->type == VOL_FILE && (n->read_only || n->unreadable)) {
            error = file + " in " + p.arg + " is read-only, so nothing was written";
            return false;
        }
    }
    // Only "file not found" means that the save can be created here; with another code the path to
    // it is what is missing.
    if (save_node.type == VOL_NONE && save_node.missing != DOS_ERR_FILE_NOT_FOUND) {
        error = "the directory of " + p.arg + " is missing";
        return false;
    }
    if (before_write) before_write();

    // A backup that already exists is neither read nor changed on this path.
    if (save_node.type == VOL_NONE) {  // nothing replaced: a new save, no backup
        VolFileId id = 0;
        if (v.ops->create(s, save_node, false, id) != 0) {
            error = write_failed(p, save, "cannot be made");
            return false;
        }
        if (!write_close(v, id, bytes.data(), when)) {
            // The node still describes the time before the create, so the name is looked up again
            // to remove the half-written file.
            v.ops->resolve(s, save, save_node);
            if (save_node.type == VOL_FILE) v.ops->remove(s, save_node);
            error = write_failed(p, save, "could not be written");
            return false;
        }
        return true;
    }

    // Both files are read whole before the first change, because the history needs their old bytes
    // and the backup is built from the old save.
    DosReplaced old_save, old_backup;
    if (!dos_read_whole(v, save_node, old_save)) {
        error = write_failed(p, save, "cannot be read, so nothing was written");
        return false;
    }
    // Remembered here because backup_node may be resolved again below, after a new backup has been
    // created.
    const bool backup_existed = backup_node.type == VOL_FILE;
    if (backup_existed && !dos_read_whole(v, backup_node, old_backup)) {
        error = write_failed(p, backup, "cannot be read, so nothing was written");
        return false;
    }
    // The history first, then the backup as the editor writes it (the file as it was loaded,
    // over an existing backup without cutting it), then the save.
    for (const DosReplaced* old : {backup_existed ? &old_backup : nullptr, &old_save}) {
        if (!old) continue;
        if (p.keep)
            p.keep(*old);
        else
            history_keep_replaced(p.history, *old);
    }
    // The backup gets this fixed-size form, while the history gets the file's exact bytes: a save
    // of 100 bytes is backed up as those 100 followed by zeros.
    const SaveImage loaded = save_image_of(old_save.bytes);
    VolFileId id = 0;
    const uint16_t opened = backup_existed ? v.ops->open(s, backup_node, 1, id)
                                           : v.ops->create(s, backup_node, false, id);
    if (opened != 0) {
        error = write_failed(p, backup, "cannot be written, so nothing was written");
        return false;
    }
    if (!write_close(v, id, loaded.bytes.data(), nullptr)) {
        // Only a backup created by this call is removed; one that was there before stays.
        if (!backup_existed) {
            v.ops->resolve(s, backup, backup_node);
            if (backup_node.type == VOL_FILE) v.ops->remove(s, backup_node);
        }
        error = write_failed(p, backup, "could not be written, so nothing was written");
        return false;
    }
    // If the open fails, write_close is skipped, since `id` then names no open file. The message
    // can point to the backup because it is complete by now.
    if (v.ops->open(s, save_node, 2, id) != 0 || !write_close(v, id, bytes.data(), when)) {
        error = write_failed(p, save, "could not be written (its backup " + backup + " was)");
        return false;
    }
    return true;
}

void save_place_set_before_write(void (*fn)()) {
    before_write = fn;
}
