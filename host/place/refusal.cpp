/*
 * Builds the sentence a user reads when a folder, a save file or a disk image cannot be used, in
 * English or in Japanese. place_refusal_of turns the host's reason into a PlaceRefusal, or answers
 * that it has none to offer; refusal_line then picks the wording for a folder or for an image and
 * returns the finished text. The functions keep no state and print nothing, so showing the line is
 * left to the caller.
 */
#include "host/place/refusal.h"

// On false, out keeps the value it had, so the result has to be tested before out is used.
// not_game_place never comes from here, as no host reason maps to it; a caller has to choose it
// itself.
bool place_refusal_of(HostRefusal why, PlaceRefusal& out) {
    switch (why) {
        case HostRefusal::in_use: out = PlaceRefusal::in_use; return true;
        case HostRefusal::no_permission: out = PlaceRefusal::no_permission; return true;
        case HostRefusal::read_only_medium: out = PlaceRefusal::read_only_medium; return true;
        case HostRefusal::not_found: out = PlaceRefusal::not_found; return true;
        // These two leave the switch for the false below. There is no default label, so a compiler
        // that warns of unhandled enumerators can point here when HostRefusal gains a value.
        case HostRefusal::none:
        case HostRefusal::other: break;
    }
    return false;
}

namespace {

// With f "SAVE3.ZRS" and place "GAME", what becomes "SAVE3.ZRS in GAME", or "SAVE3.ZRS（GAME）" in
// Japanese; with f empty it is "GAME" alone.
std::string folder_line(PlaceRefusal why, const std::string& place, const std::string& f, bool ja) {
    // What is refused: a save file in the folder, or the folder itself.
    const std::string what = f.empty() ? place : f + (ja ? "（" + place + "）" : " in " + place);
    switch (why) {
        case PlaceRefusal::in_use:
            return ja ? what +
                            " は他のプログラム（ゲームやエミュレータ？）が使っているため、開いて"
                            "書き換えることができません。そのプログラムを終了してから、もう一度"
                            "選んでください"
                      : what +
                            " is in use by another program (the game, or an emulator?), so it "
                            "cannot be opened for editing: close that program and choose it again";
        // The two languages place the name differently: the Japanese line starts with it, the
        // English one has it in the middle. A shared prefix before the switch would therefore not
        // work.
        case PlaceRefusal::no_permission:
            return ja ? what +
                            " に書き込む権限がないため、開いて書き換えることができません。ファイル"
                            "とフォルダのアクセス許可を確かめるか、ゲームのフォルダを書き込める"
                            "場所にコピーして開いてください"
                      : "you have no permission to write " + what +
                            ", so it cannot be opened for editing: check its permissions, or "
                            "copy the game's folder to a place you can write and open it there";
        case PlaceRefusal::read_only_medium:
            return ja ? what +
                            " は読み取り専用のディスク（CD、書き込み禁止のカード、読み取り専用の"
                            "共有やマウント）にあるため、書き込めません。ゲームのフォルダを書き込"
                            "める場所にコピーして開いてください"
                      : what +
                            " is on a read-only disk (a CD, a write-protected card, a read-only "
                            "share or mount), so nothing can be written to it: copy the game's "
                            "folder to a writable place and open it there";
        case PlaceRefusal::not_found:
            return ja ? what +
                            " が見つかりません（他のプログラムが移動か削除しましたか？）。ゲーム"
                            "のフォルダを開き直してください（ウィンドウへのドロップか Alt+O）"
                      : what +
                            " is not there any more (moved or deleted by another program?): open "
                            "the game's folder again (drop it on the window, or Alt+O)";
        // This case names place and not what, because the complaint is about the folder as a
        // whole; a file name passed along is ignored. The range of save names is spelled out in
        // both texts, so it has to be changed here by hand if the slots ever change.
        case PlaceRefusal::not_game_place:
            return ja ? place +
                            " にはセーブファイル（SAVE0.ZRS～SAVE9.ZRS）がありません。ゲームのフォ"
                            "ルダかディスクイメージを、ウィンドウへのドロップか Alt+O で開いてく"
                            "ださい"
                      : "no save file (SAVE0.ZRS to SAVE9.ZRS) in " + place +
                            ": open the game's folder or disk image by dropping it on the window, "
                            "or with Alt+O";
    }
    // Each enumerator returns above, so this is reached only with a value outside the enum.
    return "";
}

// Takes no file name, since these lines speak of the image as a whole.
std::string image_line(PlaceRefusal why, const std::string& place, bool ja) {
    switch (why) {
        case PlaceRefusal::in_use:
            return ja ? "イメージ " + place +
                            " は他のプログラム（エミュレータ？）が使っているため、書き込めません"
                            "。そのプログラムを終了してから、イメージを開き直してください（ウィ"
                            "ンドウへのドロップか Alt+O）"
                      : "the image " + place +
                            " is in use by another program (an emulator?), so nothing can be "
                            "written to it: close that program and open the image again (drop it "
                            "on the window, or Alt+O)";
        case PlaceRefusal::no_permission:
            return ja ? "イメージ " + place +
                            " に書き込む権限がないため、書き込めません。ファイルのアクセス許可を"
                            "確かめるか、書き込める場所にコピーして開いてください"
                      : "you have no permission to write the image " + place +
                            ", so nothing can be written to it: check its permissions, or copy it "
                            "to a place you can write and open it there";
        case PlaceRefusal::read_only_medium:
            return ja ? "イメージ " + place +
                            " は読み取り専用のディスク（CD、書き込み禁止のカード、読み取り専用の"
                            "共有やマウント）にあるため、書き込めません。書き込める場所にコピー"
                            "して開いてください"
                      : "the image " + place +
                            " is on a read-only disk (a CD, a write-protected card, a read-only "
                            "share or mount), so nothing can be written to it: copy it to a "
                            "writable place and open it there";
        case PlaceRefusal::not_found:
            return ja ? "イメージ " + place +
                            " が見つかりません（移動か削除されましたか？）。イメージを開き直して"
                            "ください（ウィンドウへのドロップか Alt+O）"
                      : "the image " + place +
                            " is not there (moved or deleted?): open it again (drop it on the "
                            "window, or Alt+O)";
        // The name is quoted and not called an image, as it may be neither a folder nor an image.
        case PlaceRefusal::not_game_place:
            return ja ? "'" + place + "' はフォルダでも、ここで読めるディスクイメージでもありません"
                      : "'" + place + "' is not a directory or a disk image known here";
    }
    return "";
}

}  // namespace

// For an image, file is dropped without notice. The text comes back without a program prefix or a
// closing newline.
std::string refusal_line(PlaceRefusal why, PlaceKind kind, const std::string& place,
                         const std::string& file, bool japanese) {
    return kind == PlaceKind::folder ? folder_line(why, place, file, japanese)
                                     : image_line(why, place, japanese);
}
