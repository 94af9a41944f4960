#include "provider/emergency_contacts_state.h"

#include "api/http.h"
#include "service/global_function.h"
#include "service/local_save.h"
#include "service/print.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The contact's value under `key` when it is a text.
std::optional<QString> textUnder(const nlohmann::json &contact, const char *key)
{
    const auto it = contact.find(key);
    if (it == contact.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

bool equalsText(const nlohmann::json &contact, const char *key, const QString &wanted)
{
    const auto value = textUnder(contact, key);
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
    return textUnder(contact, "type").value_or(QString()).toLower();
}

QStringList EmergencyContactsState::distinctSorted(QStringList texts)
{
    texts.removeDuplicates();
    std::sort(texts.begin(), texts.end()); // UTF-16 code units, no locale
    return texts;
}

std::optional<nlohmann::json> EmergencyContactsState::recordsOf(const nlohmann::json &reply)
{
    if (reply.is_array())
        return reply;
    if (!reply.is_object())
        return std::nullopt;
    for (const char *key : {"data", "contacts"}) {
        const auto it = reply.find(key);
        if (it != reply.end() && !it->is_null())
            return it->is_array() ? std::optional<nlohmann::json>(*it) : std::nullopt;
    }
    return nlohmann::json::array();
}

void EmergencyContactsState::loadEmergencyContacts()
{
    const quint64 generation = ++m_generation;
    const std::optional<QString> token = LocalSave::get(QStringLiteral("accessToken"));
    const nlohmann::json body = {{"token", token ? nlohmann::json(token->toStdString()) : nlohmann::json(nullptr)}};
    Http::post(m_context, path, body, this, [this, generation](Http::Reply reply) {
        if (generation != m_generation)
            return;
        try {
            if (!reply)
                throw std::runtime_error("no reply");
            const std::optional<nlohmann::json> records = recordsOf(*reply);
            if (!records)
                throw std::runtime_error("the reply holds no contact list");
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
        } catch (const std::exception &e) {
            Print::debug(QStringLiteral("Error loading emergency contacts: ") + QString::fromUtf8(e.what()));
        }
        m_isLoading = false;
        Q_EMIT changed();
    });
}

void EmergencyContactsState::onDivisionSelected(const QString &division)
{
    nlohmann::json kept = nlohmann::json::array();
    QStringList districts;
    for (const auto &contact : m_contacts) {
        if (!equalsText(contact, "division", division))
            continue;
        const auto district = textUnder(contact, "district");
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
        if (!m_selectedDivision || !equalsText(contact, "division", division) || !equalsText(contact, "district", district))
            continue;
        const auto type = textUnder(contact, "type");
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
    for (const auto &contact : m_contacts)
        if (m_selectedDivision && m_selectedDistrict && equalsText(contact, "division", *m_selectedDivision)
            && equalsText(contact, "district", *m_selectedDistrict) && equalsText(contact, "type", type))
            kept.push_back(contact);
    m_selectedType = type;
    m_filteredContacts = std::move(kept);
    Q_EMIT changed();
}
