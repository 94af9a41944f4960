/*
 * Loads the contact directory with one request and narrows it as the user picks a division, a
 * district and a type. A reply is checked record by record in local variables before any member is
 * written, so a bad one leaves the directory whole. The selection handlers filter m_contacts
 * afresh rather than the list already narrowed, so a choice can be changed at any level. Each
 * depends on the choices above it, and a new division or district clears the choices below.
 */
#include "provider/emergency_contacts_state.h"

#include "api/http.h"
#include "api/service_watch.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_election.h"
#include "service/election_service_records.h"
#include "service/global_function.h"
#include "service/load_failure.h"
#include "service/local_save.h"
#include "service/print.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The contact's value under `key` when it is a text.
std::optional<QString> textUnder(const nlohmann::json &contact, const char *key)
{
    const auto it = contact.find(key);
    // A missing key and a value of another type look the same to callers: no text.
    if (it == contact.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

bool equalsText(const nlohmann::json &contact, const char *key, const QString &wanted)
{
    const auto value = textUnder(contact, key);
    // A contact without a text under `key` never matches, not even when `wanted` is empty.
    return value && *value == wanted;
}

} // namespace

EmergencyContactsState::EmergencyContactsState(QObject *parent) : QObject(parent) {}

QString EmergencyContactsState::heading() const
{
    return m_selectedType.value_or(allContactsTitle) + QStringLiteral(" (")
           + englishToBanglaDigit(QString::number(m_filteredContacts.size())) + QStringLiteral(")");
}

QString EmergencyContactsState::getForceType(const nlohmann::json &contact)
{
    // The lower-cased form is for the caller alone: onTypeSelected() compares the type as written,
    // so passing it this value would miss a contact typed "Police".
    return textUnder(contact, "type").value_or(QString()).toLower();
}

QStringList EmergencyContactsState::distinctSorted(QStringList texts)
{
    // Works on its own copy of the list. "B", "a", "B" becomes "B", "a": capitals sort before
    // small letters, and texts differing only in case stay apart.
    texts.removeDuplicates();
    std::sort(texts.begin(), texts.end()); // UTF-16 code units, no locale
    return texts;
}

std::optional<nlohmann::json> EmergencyContactsState::recordsOf(const nlohmann::json &reply)
{
    return ElectionRecords::listIn(reply, {"data", "contacts"});
}

void EmergencyContactsState::loadEmergencyContacts()
{
    // A later call raises the number, and the reply to this one is then dropped before it touches
    // any member.
    const quint64 generation = ++m_generation;
    // The directory is the same for every seat; only the user asks for it.
    const qint64 user = AppRoot::isRegistered<ProviderAuth>() ? AppRoot::read<ProviderAuth>().userId() : 0;
    const std::optional<QString> token = LocalSave::get(QStringLiteral("accessToken"));
    const nlohmann::json body = {{"token", token ? nlohmann::json(token->toStdString()) : nlohmann::json(nullptr)}};
    // This load is the one that waits for the service, should it fail.
    ServiceWatch::cancelRetry(this);
    Http::postWithStatus(m_context, path, body, this, [this, generation, user](Http::Response response) {
        if (generation != m_generation)
            return;
        ProviderElection *election = ProviderElection::ifRegistered();
        bool ok = false;
        // Each check throws, so every kind of failure ends in the one catch below, with `ok` still
        // false and nothing assigned.
        try {
            if (!response.value)
                throw std::runtime_error("no usable reply");
            if (response.status != 200 && response.status != 201)
                throw std::runtime_error("refused");
            const std::optional<nlohmann::json> records = recordsOf(*response.value);
            if (!records)
                throw std::runtime_error("the reply holds no contact list");
            // Gathered locally while the records are checked: a fault in the last record must not
            // leave new divisions beside old contacts.
            QStringList divisions;
            for (const auto &record : *records) {
                if (!record.is_object())
                    throw std::runtime_error("a contact that is not an object");
                const auto division = textUnder(record, "division");
                if (!division)
                    throw std::runtime_error("a contact without a text division");
                divisions << *division;
            }
            m_contacts = *records;
            m_divisions = distinctSorted(divisions);
            m_filteredContacts = m_contacts;
            // Set before keep(), so an exception from keeping the copy is logged but the load
            // still counts as successful.
            ok = true;
            if (election)
                election->keep(ProviderElection::List::emergencyContacts, user, 0, {m_contacts});
        } catch (const std::exception &e) {
            Print::debug(QStringLiteral("Error loading emergency contacts (status %1): ").arg(response.status)
                         + QString::fromUtf8(e.what()));
        }
        // Applies only when there are no contacts at all. A directory already loaded stays, along
        // with its current narrowing.
        if (!ok && m_contacts.empty() && election) {
            // Nothing of our own to keep on screen: the directory of an earlier visit
            // (checked when it was kept: objects with a text division).
            if (const auto *kept = election->kept(ProviderElection::List::emergencyContacts, user, 0)) {
                QStringList divisions;
                // The dereference relies on the division check made before keep(). If that check
                // were loosened, an empty optional would be read here.
                for (const auto &record : kept->rows)
                    divisions << *textUnder(record, "division");
                m_contacts = kept->rows;
                m_divisions = distinctSorted(divisions);
                m_filteredContacts = m_contacts;
            }
        }
        m_loadFailed = !ok;
        m_isLoading = false;
        if (!ok)
            LoadFailure::report(m_context, response.reported);
        // On failure the callback repeats the whole request, with the token and user read anew.
        ServiceWatch::afterLoad(this, !ok, [this] { loadEmergencyContacts(); });
        Q_EMIT changed();
    });
}

void EmergencyContactsState::onDivisionSelected(const QString &division)
{
    // The new rows and districts are collected aside and committed together at the end, so an
    // early return leaves the previous selection as it was.
    nlohmann::json kept = nlohmann::json::array();
    QStringList districts;
    for (const auto &contact : m_contacts) {
        if (!equalsText(contact, "division", division))
            continue;
        const auto district = textUnder(contact, "district");
        // One matching contact without a text district cancels the whole choice: it is logged, and
        // changed() is not emitted.
        if (!district) {
            Print::throttled(QStringLiteral("Emergency contacts: a contact of ") + division + QStringLiteral(" has no district"));
            return;
        }
        kept.push_back(contact);
        districts << *district;
    }
    m_selectedDivision = division;
    m_selectedDistrict.reset();
    m_selectedType.reset();
    m_districts = distinctSorted(districts);
    // Types are offered per district, and none is chosen yet, so the old ones must go.
    m_types.clear();
    m_filteredContacts = std::move(kept);
    Q_EMIT changed();
}

void EmergencyContactsState::onDistrictSelected(const QString &district)
{
    const QString division = m_selectedDivision.value_or(QString());
    nlohmann::json kept = nlohmann::json::array();
    QStringList types;
    for (const auto &contact : m_contacts) {
        // The explicit test for a division matters: without it the empty fallback text would match
        // contacts whose division is empty. With no division chosen, the district is still
        // recorded but the list comes out empty.
        if (!m_selectedDivision || !equalsText(contact, "division", division) || !equalsText(contact, "district", district))
            continue;
        const auto type = textUnder(contact, "type");
        // As with a missing district, one matching contact without a text type cancels the choice
        // and keeps the earlier selection.
        if (!type) {
            Print::throttled(QStringLiteral("Emergency contacts: a contact of ") + district + QStringLiteral(" has no type"));
            return;
        }
        kept.push_back(contact);
        types << *type;
    }
    m_selectedDistrict = district;
    m_selectedType.reset();
    m_types = distinctSorted(types);
    m_filteredContacts = std::move(kept);
    Q_EMIT changed();
}

void EmergencyContactsState::onTypeSelected(const QString &type)
{
    nlohmann::json kept = nlohmann::json::array();
    // All three texts must match. Of 5 contacts in the division, 3 in the district and 2 of the
    // type, those 2 remain. A contact without a type is just passed over, and with no division or
    // district chosen nothing matches.
    for (const auto &contact : m_contacts)
        if (m_selectedDivision && m_selectedDistrict && equalsText(contact, "division", *m_selectedDivision)
            && equalsText(contact, "district", *m_selectedDistrict) && equalsText(contact, "type", type))
            kept.push_back(contact);
    // m_districts and m_types are left alone, so another type of the same district can be picked
    // next.
    m_selectedType = type;
    m_filteredContacts = std::move(kept);
    Q_EMIT changed();
}
