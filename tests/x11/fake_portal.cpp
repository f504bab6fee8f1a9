// A stand-in desktop portal on a private session bus, for the chooser's test: it owns
// org.freedesktop.portal.Desktop and answers FileChooser.OpenFile as the portal does (the
// request's object path from the caller's name and handle token, then its Response signal
// carrying one file URI). Each call's title and options are appended to LOG, one line.
// Usage: fake_portal LOG PICK... (PICK: the absolute path to hand back; "-" answers
// "cancelled"; with several, each call takes the next, the last again for any after it).
// Prints "ready" once the name is owned; runs until the bus goes away.
#include <dbus/dbus.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Serves one kind of D-Bus request in a single thread. main fills the globals from the command
// line, claims the bus name and then loops, handing each OpenFile call to answer. That function
// reads the arguments, gets the options text and handle token from options_text, logs the call,
// and sends the method reply followed by the Response signal. The globals carry state between
// calls: the call counter selects the next pick, so picks must be filled before the first message
// is handled.
std::string log_path;
std::vector<std::string> picks;
size_t calls = 0;

// The options dictionary as "key=value" words (strings and booleans; others by signature).
std::string options_text(DBusMessageIter* dict, std::string& token) {
    // The token is overwritten only when a handle_token string turns up, so the caller's preset
    // value is the fallback.
    std::string text;
    while (dbus_message_iter_get_arg_type(dict) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry, var;
        dbus_message_iter_recurse(dict, &entry);
        const char* key = "";
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &var);
        text += std::string(" ") + key + "=";
        const int type = dbus_message_iter_get_arg_type(&var);
        if (type == DBUS_TYPE_STRING) {
            const char* v = "";
            dbus_message_iter_get_basic(&var, &v);
            text += v;
            if (std::strcmp(key, "handle_token") == 0) token = v;
        } else if (type == DBUS_TYPE_BOOLEAN) {
            dbus_bool_t v = 0;
            dbus_message_iter_get_basic(&var, &v);
            text += v ? "true" : "false";
        } else if (type == DBUS_TYPE_ARRAY && std::strcmp(key, "current_folder") == 0) {
            DBusMessageIter bytes;
            dbus_message_iter_recurse(&var, &bytes);
            const char* p = nullptr;
            int n = 0;
            dbus_message_iter_get_fixed_array(&bytes, &p, &n);
            // The folder arrives as bytes with a closing NUL that the count includes: "/tmp" comes
            // as 5 bytes and 4 are logged.
            if (p && n > 0) text += std::string(p, size_t(n - 1));
        } else {
            char* sig = dbus_message_iter_get_signature(&var);
            text += sig ? sig : "?";
            // libdbus allocated the signature, so it goes back through its own free function,
            // which accepts null.
            dbus_free(sig);
        }
        dbus_message_iter_next(dict);
    }
    return text;
}

void answer(DBusConnection* c, DBusMessage* call) {
    DBusMessageIter args, dict;
    dbus_message_iter_init(call, &args);
    const char* parent = "";
    const char* title = "";
    dbus_message_iter_get_basic(&args, &parent);
    dbus_message_iter_next(&args);
    dbus_message_iter_get_basic(&args, &title);
    dbus_message_iter_next(&args);
    dbus_message_iter_recurse(&args, &dict);
    // The index stops at the last pick: with two picks, successive calls use 0, 1, 1. It needs a
    // non-empty list, since size() - 1 would wrap around at zero.
    const std::string pick = picks[std::min(calls++, picks.size() - 1)];
    std::string token = "t";
    const std::string opts = options_text(&dict, token);
    // The log is closed before anything is sent, so a caller that has its answer can already read
    // the line. If it cannot be opened, the call is still answered.
    if (std::FILE* f = std::fopen(log_path.c_str(), "a")) {
        std::fprintf(f, "title=%s parent=%s%s\n", title, parent, opts.c_str());
        std::fclose(f);
    }
    std::string sender = dbus_message_get_sender(call);
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    // Object path elements allow only letters, digits and underscores, so ":1.42" becomes "1_42"
    // and the path ends in "/1_42/t" when no token was given.
    for (char& ch : sender)
        if (ch == '.') ch = '_';
    const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    DBusMessage* reply = dbus_message_new_method_return(call);
    const char* p = path.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &p, DBUS_TYPE_INVALID);
    // The reply is queued ahead of the signal, so the caller learns the request path before the
    // Response for it arrives.
    dbus_connection_send(c, reply, nullptr);
    dbus_message_unref(reply);

    DBusMessage* sig = dbus_message_new_signal(p, "org.freedesktop.portal.Request", "Response");
    DBusMessageIter out, results, entry, var, uris;
    dbus_message_iter_init_append(sig, &out);
    dbus_uint32_t code = pick == "-" ? 1 : 0;
    dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &code);
    // The dictionary is opened and closed even when cancelled, because the signal's signature must
    // stay "ua{sv}"; it is then simply empty.
    dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
    if (code == 0) {
        const char* key = "uris";
        const std::string uri = "file://" + pick;
        const char* u = uri.c_str();
        dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &var);
        dbus_message_iter_open_container(&var, DBUS_TYPE_ARRAY, "s", &uris);
        dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &u);
        dbus_message_iter_close_container(&var, &uris);
        dbus_message_iter_close_container(&entry, &var);
        dbus_message_iter_close_container(&results, &entry);
    }
    dbus_message_iter_close_container(&out, &results);
    // With a destination set, the bus routes the signal to the caller instead of broadcasting it.
    dbus_message_set_destination(sig, dbus_message_get_sender(call));
    dbus_connection_send(c, sig, nullptr);
    dbus_connection_flush(c);
    dbus_message_unref(sig);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: fake_portal LOG PICK...\n", stderr);
        return 2;
    }
    log_path = argv[1];
    // The argument check above guarantees at least one pick here.
    picks.assign(argv + 2, argv + argc);
    DBusError err;
    dbus_error_init(&err);
    DBusConnection* c = dbus_bus_get(DBUS_BUS_SESSION, &err);
    if (!c) {
        std::fprintf(stderr, "fake_portal: %s\n", err.message);
        return 1;
    }
    // Without queueing, a name that is already owned fails at once instead of leaving this process
    // waiting behind the owner.
    if (dbus_bus_request_name(c, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                              &err) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        std::fputs("fake_portal: the name is taken\n", stderr);
        return 1;
    }
    std::puts("ready");
    // Stdout is block-buffered when piped, so without the flush a waiting script would not see the
    // line.
    std::fflush(stdout);
    while (dbus_connection_read_write(c, -1)) {
        // One read can bring in several messages, so the queue is emptied before blocking again.
        while (DBusMessage* m = dbus_connection_pop_message(c)) {
            if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile"))
                answer(c, m);
            // Popping passes ownership of the message to this loop, so each one is released,
            // including those it ignores.
            dbus_message_unref(m);
        }
    }
    return 0;
}
