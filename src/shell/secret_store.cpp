#include "shell/secret_store.hpp"

#include <libsecret/secret.h>

#include "shell/args.hpp"
#include "shell/gref.hpp"
#include "shell/tasks.hpp"

namespace kiv::shell {

namespace {

const SecretSchema* kiv_schema() {
    static const SecretSchema schema = {
        "com.kiv.browser.Secret",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    return &schema;
}

std::string service_error(const GErrorPtr& error) {
    return std::string("protected store unavailable: ") +
           (error && error->message ? error->message : "unknown error");
}

// The secret's label in the user's keyring manager.
std::string label_for(const std::string& key) {
    return "Kiv: " + key;
}

struct SecretFree {
    void operator()(gchar* p) const { secret_password_free(p); }
};

} // namespace

std::expected<std::optional<std::string>, std::string> secret_lookup(const std::string& key) {
    GError* raw = nullptr;
    std::unique_ptr<gchar, SecretFree> value(
        secret_password_lookup_sync(kiv_schema(), nullptr, &raw, "key", key.c_str(), nullptr));
    GErrorPtr error(raw);
    if (error)
        return std::unexpected(service_error(error));
    if (!value)
        return std::optional<std::string>{};
    return std::optional<std::string>{value.get()};
}

std::expected<void, std::string> secret_save(const std::string& key, const std::string& value) {
    GError* raw = nullptr;
    gboolean ok =
        secret_password_store_sync(kiv_schema(), SECRET_COLLECTION_DEFAULT, label_for(key).c_str(),
                                   value.c_str(), nullptr, &raw, "key", key.c_str(), nullptr);
    GErrorPtr error(raw);
    if (error || !ok)
        return std::unexpected(service_error(error));
    return {};
}

std::expected<void, std::string> secret_clear(const std::string& key) {
    GError* raw = nullptr;
    // False without an error only says there was nothing to remove.
    secret_password_clear_sync(kiv_schema(), nullptr, &raw, "key", key.c_str(), nullptr);
    GErrorPtr error(raw);
    if (error)
        return std::unexpected(service_error(error));
    return {};
}

namespace {

std::expected<std::string, std::string> key_arg(const Call& call) {
    auto key = arg<std::string>(call, "key");
    if (key && key->empty())
        return std::unexpected("secret key must not be empty");
    return key;
}

template <class R> void answer(Call& call, const std::expected<R, std::string>& result) {
    if (!result)
        call.reply.reject(result.error());
    else if constexpr (std::is_void_v<R>)
        call.reply.resolve();
    else
        call.reply.resolve(*result ? nlohmann::json(**result) : nlohmann::json(nullptr));
}

void secret_get(Call call) {
    auto key = key_arg(call);
    if (!key)
        return call.reply.reject(key.error());
    spawn_task(
        [call = std::move(call), key = *key]() mutable { answer(call, secret_lookup(key)); });
}

void secret_set(Call call) {
    auto key = key_arg(call);
    if (!key)
        return call.reply.reject(key.error());
    auto value = arg<std::string>(call, "value");
    if (!value)
        return call.reply.reject(value.error());
    spawn_task([call = std::move(call), key = *key, value = *value]() mutable {
        answer(call, secret_save(key, value));
    });
}

void secret_delete(Call call) {
    auto key = key_arg(call);
    if (!key)
        return call.reply.reject(key.error());
    spawn_task([call = std::move(call), key = *key]() mutable { answer(call, secret_clear(key)); });
}

class SecretStorePlugin final : public Plugin {
  public:
    void install(Shell& shell) override {
        shell.add_command("secret.get", secret_get);
        shell.add_command("secret.set", secret_set);
        shell.add_command("secret.delete", secret_delete);
    }
};

} // namespace

std::unique_ptr<Plugin> secret_store_plugin() {
    return std::make_unique<SecretStorePlugin>();
}

} // namespace kiv::shell
