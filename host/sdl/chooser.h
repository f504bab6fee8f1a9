// The desktop's own dialog for picking a game folder or disk image: one file per host
// (chooser_posix.cpp: the desktop portal's file chooser, else zenity or kdialog; Windows: the
// system's file dialog). The places opened last (host/places.h) are offered first where the
// dialog can list them.
#pragma once
#include <string>

// host_run, before the editor starts in a folder without save files, and the window front end
// at Alt+O on the file list: the place picked, as an argument that opens it (a folder, an
// image, IMAGE::PATH for a remembered place inside an image), in UTF-8; "" when the user
// cancels or this host has no dialog to ask with. `title` names the dialog.
std::string choose_place(const std::string& title);

// window_open, and window_close with an empty one: the window the dialogs asked for at Alt+O
// belong to, so that they stay over it and it waits under them (Windows: its HWND; X11: its
// window id).
struct ChooserOwner {
    void* hwnd = nullptr;
    unsigned long x11 = 0;
};
void chooser_set_owner(const ChooserOwner& owner);
