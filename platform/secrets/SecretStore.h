#pragma once

#include <optional>
#include <string>

/**
    Texts kept in the user's Secret Service (the desktop keyring, reached over D-Bus), one per
    application and key: the place for credentials, never a plain file.

    An entry is found by its two attributes, the application name and the key name. Every call
    blocks while it talks to the service. Without a reachable, unlocked Secret Service the calls
    fail quietly: `store` and `remove` answer false, `lookup` gives nothing, and nothing is kept
    anywhere else. Any thread.
*/
namespace SecretStore
{
/** Stores the secret under the application and key, replacing an entry that is there; true
    when the service took it. */
bool store (const std::string& application, const std::string& key, const std::string& secret);

/** The secret stored under the application and key, or nothing when there is none or the
    service cannot be reached. */
std::optional<std::string> lookup (const std::string& application, const std::string& key);

/** Removes the entry; true when the service answered (whether or not there was one). */
bool remove (const std::string& application, const std::string& key);
} // namespace SecretStore
