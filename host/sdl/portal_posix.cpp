// The portal's OpenFile through libdbus: the call names a handle token, so the request's
// object path is known before the call and its Response signal is subscribed to first (a
// fast portal may answer before the call returns). The Response carries the picked file's
// URI. Built without libdbus, the portal is never there.
#include "host/sdl/portal.h"

#if ZRS_PORTAL
#include <dbus/dbus.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Asks the desktop portal for one file or folder and blocks until its dialog is answered.
// portal_pick opens its own bus connection, subscribes to Response signals, sends OpenFile with
// the options the add_ helpers append, then reads signals until one comes from its request's path.
// read_response and path_of_uri turn that signal into a result and a local path. The result steers
// the caller: unavailable lets it try another dialog, cancelled does not.
constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
// The user may keep the dialog open for a long time; a portal that never answers does not
// keep the editor waiting for ever.
constexpr int ANSWER_HOURS = 12;

// Holds one reference. libdbus wants a private connection closed before its last reference goes,
// which Closer in portal_pick sees to.
struct Connection {
    DBusConnection* c = nullptr;
    ~Connection() {
        if (c) dbus_connection_unref(c);
    }
};

// Holds one reference, so that early returns and each turn of the receive loop release their
// message. Strings read from a message point into it and must be copied before it goes.
struct Message {
    DBusMessage* m = nullptr;
    ~Message() {
        if (m) dbus_message_unref(m);
    }
};

// The variant of an option: its signature and one appender.
void add_string_option(DBusMessageIter* dict, const char* key, const char* value) {
    DBusMessageIter entry, var;
    // Containers are closed innermost first, and a parent is not appended to while its child is
    // open. A dict entry takes no signature; a variant needs one that matches the value appended
    // to it.
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &var);
    // For strings libdbus takes the address of the char pointer, not the pointer itself.
    dbus_message_iter_append_basic(&var, DBUS_TYPE_STRING, &value);
    dbus_message_iter_close_container(&entry, &var);
    dbus_message_iter_close_container(dict, &entry);
}

void add_bool_option(DBusMessageIter* dict, const char* key, bool value) {
    DBusMessageIter entry, var;
    // libdbus reads a 32-bit dbus_bool_t through the pointer, so a one-byte C++ bool can't be
    // passed directly.
    dbus_bool_t v = value;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &var);
    dbus_message_iter_append_basic(&var, DBUS_TYPE_BOOLEAN, &v);
    dbus_message_iter_close_container(&entry, &var);
    dbus_message_iter_close_container(dict, &entry);
}

// current_folder: the path's bytes with their terminating zero.
void add_folder_option(DBusMessageIter* dict, const std::string& folder) {
    DBusMessageIter entry, var, bytes;
    const char* key = "current_folder";
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "ay", &var);
    dbus_message_iter_open_container(&var, DBUS_TYPE_ARRAY, "y", &bytes);
    const char* p = folder.c_str();
    // The length counts the terminating zero: "/a" goes out as 3 bytes. The array call too wants
    // the address of the pointer.
    dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &p, int(folder.size() + 1));
    dbus_message_iter_close_container(&var, &bytes);
    dbus_message_iter_close_container(&entry, &var);
    dbus_message_iter_close_container(dict, &entry);
}

// filters a(sa(us)): each pattern as kind 0 (a glob).
void add_filters_option(DBusMessageIter* dict, const std::vector<PortalFilter>& filters) {
    DBusMessageIter entry, var, list;
    const char* key = "filters";
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa(us))", &var);
    dbus_message_iter_open_container(&var, DBUS_TYPE_ARRAY, "(sa(us))", &list);
    for (const PortalFilter& f : filters) {
        DBusMessageIter one, globs;
        const char* name = f.first.c_str();
        // Structs, like dict entries, are opened without a signature, as the enclosing array's
        // already gives their fields.
        dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &one);
        dbus_message_iter_append_basic(&one, DBUS_TYPE_STRING, &name);
        dbus_message_iter_open_container(&one, DBUS_TYPE_ARRAY, "(us)", &globs);
        for (const std::string& g : f.second) {
            DBusMessageIter pair;
            dbus_uint32_t kind = 0;
            const char* glob = g.c_str();
            dbus_message_iter_open_container(&globs, DBUS_TYPE_STRUCT, nullptr, &pair);
            dbus_message_iter_append_basic(&pair, DBUS_TYPE_UINT32, &kind);
            dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &glob);
            dbus_message_iter_close_container(&globs, &pair);
        }
        dbus_message_iter_close_container(&one, &globs);
        dbus_message_iter_close_container(&list, &one);
    }
    dbus_message_iter_close_container(&var, &list);
    dbus_message_iter_close_container(&entry, &var);
    dbus_message_iter_close_container(dict, &entry);
}

// "file:///a%20b" -> "/a b"; "" for a URI of another scheme.
std::string path_of_uri(const std::string& uri) {
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return "";
    std::string rest = uri.substr(scheme.size());
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) return "";
    rest = rest.substr(slash);  // a host part ("localhost") is dropped
    std::string out;
    for (size_t i = 0; i < rest.size(); i++) {
        // In "/a%20b" the % is at 2, "20" is read as hex 32, a space, and i moves past both digits
        // to the b. A % with fewer than two characters after it is copied as it stands. Decoding
        // goes byte by byte, so a UTF-8 character escaped as several bytes comes out whole.
        if (rest[i] == '%' && i + 2 < rest.size()) {
            out += char(std::strtol(rest.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += rest[i];
        }
    }
    return out;
}

// The Response's (u a{sv}): 0 with "uris" for a pick.
PortalResult read_response(DBusMessage* m, std::string& path) {
    DBusMessageIter it;
    // The type is checked before each read, because dbus_message_iter_get_basic writes whatever
    // type is there into the given variable.
    if (!dbus_message_iter_init(m, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_UINT32)
        return PortalResult::unavailable;
    dbus_uint32_t code = 0;
    dbus_message_iter_get_basic(&it, &code);
    // Any nonzero code counts as a cancel, so the caller opens no second dialog after this one.
    if (code != 0) return PortalResult::cancelled;
    if (!dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return PortalResult::unavailable;
    DBusMessageIter dict;
    dbus_message_iter_recurse(&it, &dict);
    // The argument type turns invalid past the last entry, which ends the loop.
    while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry, var, uris;
        dbus_message_iter_recurse(&dict, &entry);
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &var);
        if (key && std::strcmp(key, "uris") == 0 &&
            dbus_message_iter_get_arg_type(&var) == DBUS_TYPE_ARRAY) {
            dbus_message_iter_recurse(&var, &uris);
            // Only the first URI is taken; an empty list falls through and ends as cancelled.
            if (dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING) {
                const char* uri = nullptr;
                dbus_message_iter_get_basic(&uris, &uri);
                path = path_of_uri(uri ? uri : "");
                // A URI that gives no local path counts as cancelled too.
                return path.empty() ? PortalResult::cancelled : PortalResult::picked;
            }
        }
        dbus_message_iter_next(&dict);
    }
    return PortalResult::cancelled;
}

}  // namespace

PortalResult portal_pick(const std::string& title, const std::string& parent, bool folder,
                         const std::string& start, const std::vector<PortalFilter>& filters,
                         std::string& path) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Checked first, since libdbus without an address may look for or launch a bus by itself.
    if (!address || !*address) return PortalResult::unavailable;
    DBusError err;
    dbus_error_init(&err);
    Connection bus;
    // A private connection: SDL may share the process's session connection.
    bus.c = dbus_bus_get_private(DBUS_BUS_SESSION, &err);
    if (!bus.c) {
        dbus_error_free(&err);
        return PortalResult::unavailable;
    }
    // libdbus by default ends the process when a bus connection obtained this way drops. With that
    // off, the loop below sees the loss and returns.
    dbus_connection_set_exit_on_disconnect(bus.c, false);
    // Declared after bus, so it is destroyed first: the connection is closed, then unreferenced,
    // on every return from here on.
    struct Closer {
        DBusConnection* c;
        ~Closer() { dbus_connection_close(c); }
    } closer{bus.c};

    // The request's path is fixed by our unique name and the token we give.
    std::string sender = dbus_bus_get_unique_name(bus.c);
    // Object paths allow only letters, digits and underscores between slashes: ":1.42" becomes
    // "1_42", and the request ends in "/request/1_42/zrsedit" plus the process id.
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& ch : sender)
        if (ch == '.') ch = '_';
    const std::string token = "zrsedit" + std::to_string(::getpid());
    std::string request = std::string(PORTAL_PATH) + "/request/" + sender + "/" + token;
    const std::string rule =
        "type='signal',interface='org.freedesktop.portal.Request',member='Response'";
    // Passing an error makes this wait for the bus's reply, so the rule is in force before
    // OpenFile is sent.
    dbus_bus_add_match(bus.c, rule.c_str(), &err);
    if (dbus_error_is_set(&err)) {
        dbus_error_free(&err);
        return PortalResult::unavailable;
    }

    Message call;
    call.m = dbus_message_new_method_call(PORTAL, PORTAL_PATH, "org.freedesktop.portal.FileChooser",
                                          "OpenFile");
    if (!call.m) return PortalResult::unavailable;
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(call.m, &args);
    const char* parent_text = parent.c_str();
    const char* title_text = title.c_str();
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent_text);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &title_text);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    add_string_option(&dict, "handle_token", token.c_str());
    add_bool_option(&dict, "modal", true);
    add_bool_option(&dict, "directory", folder);
    // Filters are for files only and are left out when a folder is picked.
    if (!folder && !filters.empty()) add_filters_option(&dict, filters);
    if (!start.empty()) add_folder_option(&dict, start);
    dbus_message_iter_close_container(&args, &dict);

    // The portal may be started by the bus on this first call: a generous wait.
    Message reply;
    // Waits up to 25 seconds for the request's handle, not for the user's pick. A Response
    // arriving meanwhile stays queued for the loop below.
    reply.m = dbus_connection_send_with_reply_and_block(bus.c, call.m, 25000, &err);
    if (!reply.m) {
        dbus_error_free(&err);
        return PortalResult::unavailable;
    }
    const char* handle = nullptr;
    if (dbus_message_get_args(reply.m, &err, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID) &&
        handle)
        request = handle;  // an older portal names its own path
    dbus_error_free(&err);

    const auto until = std::chrono::steady_clock::now() + std::chrono::hours(ANSWER_HOURS);
    while (std::chrono::steady_clock::now() < until) {
        // Waits up to a second for traffic, so the deadline is checked about that often; false
        // means the connection is gone.
        if (!dbus_connection_read_write(bus.c, 1000)) return PortalResult::unavailable;
        // Empties the queue before waiting again, since one read may bring several messages.
        for (;;) {
            Message m;
            m.m = dbus_connection_pop_message(bus.c);
            if (!m.m) break;
            // The match rule names no path, so Responses to other requests are possible; those and
            // other messages are dropped.
            if (dbus_message_is_signal(m.m, "org.freedesktop.portal.Request", "Response") &&
                request == (dbus_message_get_path(m.m) ? dbus_message_get_path(m.m) : ""))
                return read_response(m.m, path);
        }
    }
    return PortalResult::unavailable;
}

#else

// Keeps callers linking unchanged; path is left untouched.
PortalResult portal_pick(const std::string&, const std::string&, bool, const std::string&,
                         const std::vector<PortalFilter>&, std::string&) {
    return PortalResult::unavailable;
}

#endif
