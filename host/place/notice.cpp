/*
 * Turns refusals met while the editor runs into one line of Japanese or English, and puts it on
 * standard error and, where there is no console, in the window. The DOS, the image file and the
 * host's file layer each keep a running count of refusals; the one shared `watch` holds those
 * counts as last seen. notice_place_opened must come first for a place, since it sets the starting
 * counts that notice_watch_refusals compares with. The latter then tries the possible causes in a
 * fixed order and says the first that fits. The remaining text functions just build a string and
 * leave the showing to their caller.
 */
#include "host/place/notice.h"

#include <cstdio>

#include "app/save.h"
#include "host/os/os.h"
#include "host/place/refusal.h"
#include "machine/dos/hostfile.h"
#include "machine/machine.h"

namespace {

// Null until a front end registers itself; notice() tests it before each call.
NoticeShow window_show = nullptr;

// The counts are compared for change, not for size, so what happened before the place was opened
// is not reported. The shared pointers keep the image file and the volume alive until the next
// place replaces them; both stay null for a folder.
struct Watch {
    uint32_t denied_seen = 0;
    uint32_t refusals_seen = 0;
    uint32_t kept_out_seen = 0;
    uint32_t host_refusals_seen = 0;  // host_open_refused's count
    std::string name;                 // the place's NAME
    std::shared_ptr<ImageFile> file;
    bool write_protected = false;  // the image's header says so
    std::shared_ptr<FatVolume> fat;
};

Watch watch;

bool japanese() {
    return os_locale_japanese();
}

// Splits at either separator, so "C:\game\SAVE1.ZRS" and "/game/SAVE1.ZRS" both give "SAVE1.ZRS".
std::string file_name(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The save files the DOS sees as read-only in the current directory, "SAVE1.ZRS, SAVE3.ZRS".
std::string read_only_saves() {
    const Volume& v = mach().dos.volume;
    std::string names;
    // With no volume behind the DOS there is nothing to ask, and the empty result reads as no
    // read-only saves.
    if (!v.ops) return names;
    for (int i = 0; i < SLOT_COUNT; i++) {
        const std::string name = slot_file_name(i);
        VolNode node;
        v.ops->resolve(v.state.get(), name, node);
        // The node type is what tells whether the slot's file exists, so empty slots drop out
        // here. A file that cannot be read is named along with the read-only ones.
        if (node.type == VOL_FILE && (node.read_only || node.unreadable))
            names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

// Gives an empty string for ImageRefusal::none, which notice_watch_refusals takes as no reason
// found and goes on to its later checks.
std::string image_line(ImageRefusal why, const std::string& name) {
    const bool ja = japanese();
    switch (why) {
        case ImageRefusal::changed:
            return ja ? "イメージ " + name +
                            " は開いた後に他のプログラムが書き換えたため、何も書き込みませんでした"
                            "。"
                            "エミュレータを終了してから、イメージを開き直してください"
                            "（ウィンドウへのドロップか Alt+O）"
                      : "the image " + name +
                            " was changed by another program since zrsedit opened it, so nothing "
                            "was written: close the emulator and open the image again (drop it on "
                            "the window, or Alt+O)";
        case ImageRefusal::locked:
            return ja ? "イメージ " + name +
                            " は他のプログラム（エミュレータ？）が使っているため、何も書き込みませ"
                            "んで"
                            "した。そのプログラムを終了してから、もう一度セーブしてください"
                      : "the image " + name +
                            " is in use by another program (an emulator?), so nothing was written: "
                            "close that program and save again";
        case ImageRefusal::read_only:
            return ja ? "イメージ " + name +
                            " は読み取り専用のため書き込めません。書き込めるようにしてから開き直し"
                            "て"
                            "ください"
                      : "the image " + name +
                            " is read-only, so nothing can be written to it: make it writable and "
                            "open it again";
        case ImageRefusal::replaced:
            return ja ? "イメージ " + name +
                            " は開いた後に別のファイルに置き換えられたか削除されたため、何も書き"
                            "込みませんでした。イメージを開き直してください"
                            "（ウィンドウへのドロップか Alt+O）"
                      : "the image " + name +
                            " was replaced by another file or deleted since zrsedit opened it, "
                            "so nothing was written: open the image again (drop it on the "
                            "window, or Alt+O)";
        case ImageRefusal::none: break;
    }
    return "";
}

// The volume has stopped taking changes for the rest of the run.
std::string stopped_line(FatStop why, const std::string& name) {
    const bool ja = japanese();
    // Any value but undo_failed falls through to the text about another program, so the caller has
    // to rule out FatStop::none first.
    if (why == FatStop::undo_failed)
        return ja ? "イメージ " + name +
                        " は書き込みに失敗した後、元に戻せなかったため、この実行ではもう何も書き"
                        "込みません。zrsedit を終了して、イメージを検査してください"
                  : "the image " + name +
                        " could not be put back as it was after a failed write, so nothing more "
                        "is written to it in this run: close zrsedit and check the image";
    return ja ? "イメージ " + name +
                    " はセーブ中に他のプログラムが書き換えたため、この実行ではもう何も書き込みま"
                    "せん。zrsedit を終了してイメージを検査してください（セーブの前にエミュレータ"
                    "を終了してください）"
              : "the image " + name +
                    " was changed by another program during the save, so nothing more is "
                    "written to it in this run: close zrsedit and check the image (close the "
                    "emulator before saving)";
}

// The file may be writable while the disk inside it is not: the emulator that made it keeps
// the switch, and only its setting lets zrsedit write.
std::string write_protected_line(const std::string& name) {
    return japanese() ? "イメージ " + name +
                            " はヘッダーで書き込み禁止（ライトプロテクト）に設定されているため書"
                            "き込めません。エミュレータのディスク設定などで書き込み禁止を解除して"
                            "から開き直してください"
                      : "the image " + name +
                            " is marked write-protected in its header, so nothing can be written "
                            "to it: clear its write protection (in the emulator's disk settings) "
                            "and open it again";
}

}  // namespace

// The pointer is kept and called later from notice(), so the function must stay callable until
// another, or null, is set.
void notice_set_window(NoticeShow show) {
    window_show = show;
}

void notice(const std::string& line, bool alert, bool said) {
    if (!said) {
        std::fprintf(stderr, "zrsedit: %s\n", line.c_str());
        // Flushed before the window is called, so the line is already out if showing it there
        // holds up the run.
        std::fflush(stderr);
    }
    // With a console the line has been read there, so the window is left alone.
    if (window_show && !host_has_console()) window_show(line, alert);
}

std::string notice_slot_open() {
    return japanese() ? "スロットを開いている間は、ほかのゲームを開けません。ESC "
                        "でファイル一覧に戻ってから、もう一度開いてください"
                      : "a slot is open, so nothing else can be opened now: go back to the file "
                        "list (ESC) and open it again";
}

std::string notice_several(size_t count, const std::string& first) {
    return japanese() ? std::to_string(count) + " 個が渡されました。最初の " + first + " を開きます"
                      : std::to_string(count) + " places were given: opening the first, " + first;
}

std::string notice_cannot_open(const std::string& why) {
    return japanese() ? "開けませんでした（" + why + "）。今のゲームはそのままです"
                      : "cannot open it (" + why + "); the game open now stays";
}

// Shares its wording with the other refusals of a place through refusal_line, rather than holding
// a text of its own.
std::string notice_no_saves(const std::string& name) {
    return refusal_line(PlaceRefusal::not_game_place, PlaceKind::folder, name, "", japanese());
}

std::string notice_cannot_use(const std::string& why) {
    return japanese() ? "選んだゲームを開けません: " + why +
                            "。別のゲームのフォルダかディスクイメージを選んでください"
                      : "the game picked cannot be opened: " + why +
                            "; pick another game folder or disk image";
}

std::string notice_fonts_missing(const std::vector<std::string>& missing, const std::string& hint) {
    const bool ja = japanese();
    std::string names;
    // The joining word goes before each name but the first: two paths give "A and B", three give
    // "A and B and C".
    for (size_t i = 0; i < missing.size(); i++)
        names += (i == 0 ? "" : ja ? " と " : " and ") + missing[i];
    return ja ? "フォント " + names + " を読み込めません。" + hint
              : "cannot read the fonts " + names + ": " + hint;
}

void notice_place_opened(const Place& place, const ImageMounted* image) {
    // Starting from a fresh Watch lets go of the previous image and clears its write-protect flag;
    // without that, a folder opened after an image would be given the image's reasons.
    watch = Watch{};
    watch.name = place_name(place);
    watch.denied_seen = mach().dos.denied;
    watch.kept_out_seen = volume_host_kept_out(mach().dos.volume);
    watch.host_refusals_seen = host_open_refused().count;
    // `image` is null for a folder. The file and the volume are taken separately, as either check
    // in notice_watch_refusals works without the other.
    if (image && image->file) {
        watch.file = image->file;
        watch.refusals_seen = image_file_refusals(*image->file);
        watch.write_protected = image->write_protected;
    }
    if (image) watch.fat = image->fat;
}

void notice_watch_refusals() {
    const Machine& m = mach();
    // The DOS count is the gate: the other counts are not looked at until it moves. It is stored
    // before any reason is sought, so a rise from 3 to 5 between two looks gives at most one line,
    // and an unexplained one is not tried again.
    if (m.dos.denied == watch.denied_seen) return;
    watch.denied_seen = m.dos.denied;
    std::string line;
    // A stopped volume refuses every later change: each refusal says why.
    if (watch.fat && fat_stopped(*watch.fat) != FatStop::none) {
        line = stopped_line(fat_stopped(*watch.fat), watch.name);
    } else if (watch.file) {
        // The reasons run from the most exact to the most general: why the host refused writing,
        // then a refusal newly counted on the image file, then plain read-only, then the header's
        // flag. The flag comes last because a file the host will not write has to be dealt with
        // first.
        const uint32_t refusals = image_file_refusals(*watch.file);
        PlaceRefusal why;
        // Opened for reading only because the host refused the writing (another program
        // holds it, a read-only medium, no permission): that, not "read-only", is the reason.
        if (!image_file_writable(*watch.file) &&
            place_refusal_of(image_file_write_refusal(*watch.file), why))
            line = refusal_line(why, PlaceKind::image, watch.name, "", japanese());
        else if (refusals != watch.refusals_seen)
            line = image_line(image_file_refusal(*watch.file), watch.name);
        else if (!image_file_writable(*watch.file))
            line = image_line(ImageRefusal::read_only, watch.name);
        else if (watch.write_protected)
            line = write_protected_line(watch.name);
        // Brought up to date whichever line was chosen, so that a later refusal with another cause
        // is not put down to this one.
        watch.refusals_seen = refusals;
    }
    const uint32_t kept_out = volume_host_kept_out(m.dos.volume);
    if (line.empty() && kept_out != watch.kept_out_seen)
        line = japanese() ? "このセーブファイルは他の zrsedit（または他のプログラム）が開いて"
                            "いるため、開けませんでした。そちらを閉じてから、もう一度選んでくだ"
                            "さい"
                          : "the save file is open in another zrsedit (or held by another "
                            "program), so it was not opened here: close it there and choose the "
                            "slot again";
    // Stored even when an earlier reason won, for otherwise the old count would be blamed at the
    // next refusal.
    watch.kept_out_seen = kept_out;
    if (line.empty()) {
        // The DOS count does not say which file was refused, so the line names all the read-only
        // saves of the current directory.
        const std::string names = read_only_saves();
        if (!names.empty())
            line = japanese()
                       ? names +
                             " は読み取り専用のため、開いて書き換えることができません。書き込"
                             "めるようにしてから、もう一度選んでください"
                       : names +
                             " cannot be opened for editing, being read-only: make the "
                             "files writable and choose the slot again";
    }
    // A save file the host would not open as asked (held by another program, no permission,
    // a read-only medium): the editor can only say that it was not found.
    const HostOpenRefused& host = host_open_refused();
    if (line.empty() && host.count != watch.host_refusals_seen) {
        // Filled by place_refusal_of, and read only after that has returned true; a reason it
        // cannot translate leaves the line empty.
        PlaceRefusal why;
        // (Only refusals the DOS counts as access denied: one not found is the editor's own.)
        if (host.why != HostRefusal::not_found && place_refusal_of(host.why, why))
            line =
                refusal_line(why, PlaceKind::folder, watch.name, file_name(host.path), japanese());
    }
    // Taken over even for a not_found refusal that was passed over above, so that it does not
    // count as new next time.
    watch.host_refusals_seen = host.count;
    // When no cause fits, nothing is said and the editor's own message stands alone. Lines from
    // here are alerts, since the user has to act on them before saving can work.
    if (!line.empty()) notice(line, true);
}
