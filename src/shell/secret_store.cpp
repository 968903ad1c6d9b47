#include "shell/secret_store.hpp"

#include <libsecret/secret.h>

#include "base/try.hpp"
#include "shell/args.hpp"
#include "shell/gref.hpp"

namespace kiv::shell {

namespace {

// A locked keyring asks its user through a prompt, which may never be answered; the caller
// hears this instead, and every other command goes on meanwhile.
constexpr guint kAnswerWithinMs = 20000;

const SecretSchema* kiv_schema() {
    static const SecretSchema schema = {
        "com.kiv.browser.Secret",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    return &schema;
}

std::string message_of(const GError* error) {
    return error && error->message ? error->message : "unknown error";
}

// No Secret Service on the bus at all, as opposed to one that is there and says no.
bool service_missing(const GError* error) {
    if (!error || error->domain != G_DBUS_ERROR)
        return false;
    switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        return true;
    default:
        return false;
    }
}

std::string unavailable_error(const GError* error) {
    return "protected store unavailable: " + message_of(error);
}

// The service's refusal in words the interface can act on: a locked keyring is not an
// absent secret, and an absent service is neither.
std::string service_error(const GError* error) {
    if (service_missing(error))
        return unavailable_error(error);
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
        return secret_locked_error;
    return "the keyring refused: " + message_of(error);
}

// The secret's label in the user's keyring manager.
std::string label_for(const std::string& key) {
    return "Kiv: " + key;
}

// One secret command in flight, shared by its service callbacks and its time-out; whichever
// comes first answers, the other finds it answered.
class Pending {
  public:
    static std::shared_ptr<Pending> start(Call call, std::string key) {
        auto p = std::shared_ptr<Pending>(new Pending(std::move(call), std::move(key)));
        p->m_timer =
            g_timeout_add_full(G_PRIORITY_DEFAULT, kAnswerWithinMs, on_timeout, hold(p), release);
        return p;
    }

    // The callback data that keeps the command alive until its callback has run.
    static gpointer hold(const std::shared_ptr<Pending>& p) {
        return new std::shared_ptr<Pending>(p);
    }
    static std::shared_ptr<Pending> take(gpointer data) {
        std::unique_ptr<std::shared_ptr<Pending>> held(
            static_cast<std::shared_ptr<Pending>*>(data));
        return *held;
    }

    const std::string& key() const { return m_key; }

    void resolve(nlohmann::json value) { answer(Answer::resolved(std::move(value))); }
    void reject(std::string error) { answer(Answer::rejected(std::move(error))); }

  private:
    Pending(Call call, std::string key) : m_call(std::move(call)), m_key(std::move(key)) {}

    void answer(Answer a) {
        if (m_timer) {
            g_source_remove(m_timer);
            m_timer = 0;
        }
        m_call.reply.answer(std::move(a));
    }

    static gboolean on_timeout(gpointer data) {
        auto* p = static_cast<std::shared_ptr<Pending>*>(data)->get();
        p->m_timer = 0;
        // The call itself is left to finish: its prompt stays up for the user, and an unlock
        // there still serves the next call. (Cancelling a call while its prompt is up also
        // trips an assertion inside libsecret.)
        p->answer(Answer::rejected(secret_no_answer_error));
        return G_SOURCE_REMOVE;
    }
    static void release(gpointer data) { delete static_cast<std::shared_ptr<Pending>*>(data); }

    Call m_call;
    std::string m_key;
    guint m_timer = 0;
};

// The first readable secret among the items found. A locked item is not an absent one:
// only when nothing at all matches is the answer null.
void on_searched(GObject* source, GAsyncResult* result, gpointer data) {
    auto p = Pending::take(data);
    GError* raw = nullptr;
    GList* items = secret_service_search_finish(SECRET_SERVICE(source), result, &raw);
    GErrorPtr error(raw);
    if (error)
        return p->reject(service_error(error.get()));
    bool locked = false;
    bool unreadable = false;
    std::optional<std::string> value;
    for (GList* l = items; l && !value; l = l->next) {
        auto* item = SECRET_ITEM(l->data);
        if (secret_item_get_locked(item)) {
            locked = true;
            continue;
        }
        g_autoptr(SecretValue) secret = secret_item_get_secret(item);
        const gchar* text = secret ? secret_value_get_text(secret) : nullptr;
        if (text)
            value = text;
        else
            unreadable = true;
    }
    g_list_free_full(items, g_object_unref);
    if (value)
        p->resolve(*value);
    else if (locked)
        p->reject(secret_locked_error);
    else if (unreadable)
        p->reject("the keyring refused: the secret could not be read");
    else
        p->resolve(nullptr);
}

void on_service_for_get(GObject*, GAsyncResult* result, gpointer data) {
    auto p = Pending::take(data);
    GError* raw = nullptr;
    g_autoptr(SecretService) service = secret_service_get_finish(result, &raw);
    GErrorPtr error(raw);
    if (!service)
        return p->reject(unavailable_error(error.get()));
    g_autoptr(GHashTable) attributes =
        secret_attributes_build(kiv_schema(), "key", p->key().c_str(), nullptr);
    // Unlocking may put up the keyring's prompt; a prompt that is dismissed leaves the item
    // locked, which the answer then says.
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                      SECRET_SEARCH_LOAD_SECRETS);
    secret_service_search(service, kiv_schema(), attributes, flags, nullptr, on_searched,
                          Pending::hold(p));
}

void on_stored(GObject*, GAsyncResult* result, gpointer data) {
    auto p = Pending::take(data);
    GError* raw = nullptr;
    gboolean ok = secret_password_store_finish(result, &raw);
    GErrorPtr error(raw);
    if (error || !ok)
        return p->reject(service_error(error.get()));
    p->resolve(nullptr);
}

void on_cleared(GObject*, GAsyncResult* result, gpointer data) {
    auto p = Pending::take(data);
    GError* raw = nullptr;
    // False without an error only says there was nothing to remove.
    secret_password_clear_finish(result, &raw);
    GErrorPtr error(raw);
    if (error)
        return p->reject(service_error(error.get()));
    p->resolve(nullptr);
}

std::expected<std::string, std::string> key_arg(const Call& call) {
    auto key = arg<std::string>(call, "key");
    if (key && key->empty())
        return std::unexpected("secret key must not be empty");
    return key;
}

// The commands run on the main thread and never block it: libsecret's asynchronous calls
// answer through the main loop.
void secret_get(Call call) {
    auto key = TRY_OR(call.reply.reject, key_arg(call));
    auto p = Pending::start(std::move(call), key);
    secret_service_get(SECRET_SERVICE_OPEN_SESSION, nullptr, on_service_for_get, Pending::hold(p));
}

void secret_set(Call call) {
    auto key = TRY_OR(call.reply.reject, key_arg(call));
    auto value = TRY_OR(call.reply.reject, arg<std::string>(call, "value"));
    auto p = Pending::start(std::move(call), key);
    secret_password_store(kiv_schema(), SECRET_COLLECTION_DEFAULT, label_for(p->key()).c_str(),
                          value.c_str(), nullptr, on_stored, Pending::hold(p), "key",
                          p->key().c_str(), nullptr);
}

void secret_delete(Call call) {
    auto key = TRY_OR(call.reply.reject, key_arg(call));
    auto p = Pending::start(std::move(call), key);
    secret_password_clear(kiv_schema(), nullptr, on_cleared, Pending::hold(p), "key",
                          p->key().c_str(), nullptr);
}

class SecretStorePlugin final : public Plugin {
  public:
    void install(Shell& shell) override {
        shell.commands().add("secret.get", secret_get);
        shell.commands().add("secret.set", secret_set);
        shell.commands().add("secret.delete", secret_delete);
    }
};

} // namespace

std::unique_ptr<Plugin> secret_store_plugin() {
    return std::make_unique<SecretStorePlugin>();
}

} // namespace kiv::shell
