/*
 * Stores, finds and removes secrets through libsecret's blocking password calls. The three
 * functions pass the same schema and the same two attributes, so what store writes is what lookup
 * and remove match. Each starts with a null GError and hands it to failed, which frees it, so
 * error must not be read afterwards.
 */
#include "platform/secrets/SecretStore.h"

#include <libsecret/secret.h>

namespace
{
/** Entries are told apart by these two attributes; the schema name keeps them apart from other
    programs' entries. */
const SecretSchema& schema()
{
    // Built once, at the first call, and kept for the life of the program, so the address handed
    // to libsecret stays valid.
    static const SecretSchema value = []
    {
        SecretSchema made {};
        made.name = "com.orvane.Credentials";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = { "application", SECRET_SCHEMA_ATTRIBUTE_STRING };
        made.attributes[1] = { "key", SECRET_SCHEMA_ATTRIBUTE_STRING };
        return made; // the rest stays zero: the list's end and the reserved members
    }();
    return value;
}

/** Frees a GError and tells whether there was one. */
bool failed (GError* error)
{
    if (error == nullptr)
        return false;
    g_error_free (error);
    return true;
}
} // namespace

namespace SecretStore
{
bool store (const std::string& application, const std::string& key, const std::string& secret)
{
    const auto label = application + " " + key;
    GError* error = nullptr;
    // The label is what keyring programs show; entries are matched by the attributes. The last
    // nullptr ends the variadic attribute list and must stay.
    const auto stored = secret_password_store_sync (&schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                    nullptr, &error,
                                                    "application", application.c_str(),
                                                    "key", key.c_str(),
                                                    nullptr);
    return ! failed (error) && stored;
}

std::optional<std::string> lookup (const std::string& application, const std::string& key)
{
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync (&schema(), nullptr, &error,
                                                 "application", application.c_str(),
                                                 "key", key.c_str(),
                                                 nullptr);
    // A null secret without an error means that no entry matched.
    if (failed (error) || secret == nullptr)
        return std::nullopt;

    std::string text (secret);
    // Memory from libsecret goes back through its own free function, after the text has been
    // copied.
    secret_password_free (secret);
    return text;
}

bool remove (const std::string& application, const std::string& key)
{
    GError* error = nullptr;
    // The returned flag is ignored because it is also false when there was nothing to remove; only
    // the error counts as failure.
    secret_password_clear_sync (&schema(), nullptr, &error,
                                "application", application.c_str(),
                                "key", key.c_str(),
                                nullptr);
    return ! failed (error);
}
} // namespace SecretStore
