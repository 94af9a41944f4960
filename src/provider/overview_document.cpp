#include "provider/overview_document.h"

#include "api/api_error.h"
#include "api/encrypted_data.h"
#include "platform/json_depth.h"
#include "platform/ui_answer.h"
#include "service/loader/map_tree_loader.h"
#include "service/print.h"

#include <QPointer>
#include <QtConcurrent>
#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

[[noreturn]] void refuse(const QString &text, const QString &detail)
{
    throw ApiError::explained(text, QStringLiteral("Overview tree refused: ") + detail);
}

void checkCounts(std::size_t objects, std::size_t mostKeys)
{
    if (objects > OverviewDocument::maxObjects)
        refuse(OverviewDocument::tooLargeText, QStringLiteral("%1 objects, at most %2 are taken")
                                                   .arg(qulonglong(objects))
                                                   .arg(qulonglong(OverviewDocument::maxObjects)));
    if (mostKeys > OverviewDocument::maxKeysPerObject)
        refuse(OverviewDocument::tooLargeText, QStringLiteral("an object with %1 keys, at most %2 are taken")
                                                   .arg(qulonglong(mostKeys))
                                                   .arg(qulonglong(OverviewDocument::maxKeysPerObject)));
}

// The maps of a stored value and the most entries of any one of them, to any depth.
// A map key that is itself a list or a map is refused: no tree has one, and spelling
// such keys out as text, each level escaping the one inside it, grows exponentially.
void tallyStored(const BoxValue &value, std::size_t &maps, std::size_t &mostEntries)
{
    if (value.isMap()) {
        ++maps;
        mostEntries = std::max(mostEntries, value.entries().size());
        for (const auto &entry : value.entries()) {
            if (entry.key.isMap() || entry.key.kind() == BoxValue::Kind::list)
                refuse(OverviewDocument::unreadableTreeText, QStringLiteral("a map key is a list or a map"));
            tallyStored(entry.value, maps, mostEntries);
        }
    } else if (value.kind() == BoxValue::Kind::list) {
        for (const auto &item : value.items())
            tallyStored(item, maps, mostEntries);
    }
}

BoxValue convertAt(const BoxValue &value, int depth)
{
    if (!value.isMap())
        return BoxValue::textMap({});
    if (depth > MapTreeModel::maxDepth)
        throw std::runtime_error("the overview tree is nested deeper than " + std::to_string(MapTreeModel::maxDepth)
                                 + " levels");
    BoxValue::Map out;
    out.reserve(value.entries().size());
    // The keys already placed. A node has a handful, searched in place; a hostile map may
    // hold many thousands, which an index finds in constant time.
    const bool indexed = value.entries().size() > 16;
    std::unordered_map<std::string, std::size_t> index;
    if (indexed)
        index.reserve(value.entries().size());
    auto placeOf = [&](const std::string &key) -> std::optional<std::size_t> {
        if (indexed) {
            const auto [it, isNew] = index.try_emplace(key, out.size());
            return isNew ? std::nullopt : std::optional(it->second);
        }
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i].key.text() == key)
                return i;
        return std::nullopt;
    };
    for (const auto &entry : value.entries()) {
        BoxValue converted;
        if (entry.value.isMap()) {
            converted = convertAt(entry.value, depth + 1);
        } else if (entry.value.kind() == BoxValue::Kind::list) {
            BoxValue::List items;
            items.reserve(entry.value.items().size());
            for (const auto &item : entry.value.items())
                items.push_back(item.isMap() ? convertAt(item, depth + 1) : item);
            converted = BoxValue::list(std::move(items));
        } else {
            converted = entry.value;
        }
        std::string key = BoxValue::keyText(entry.key);
        // Two keys with one text form: the later value in the earlier place.
        if (const auto place = placeOf(key))
            out[*place].value = std::move(converted);
        else
            out.push_back({BoxValue(std::move(key)), std::move(converted)});
    }
    return BoxValue::textMap(std::move(out));
}

// Builds the document as the plain parser does, but only what a node or party reader
// takes: every value under another key is checked as JSON and left out, and a list or map
// where the tree takes none (under "parties", "name", "percentage", an item of a node or
// party list, ...) is refused at its opening bracket, as is an item of such a list that is
// not a map, so that no padding under a taken key is built either. A misplaced scalar is
// kept for the tree's own reader to refuse with its reason. Written out rather than given
// to the parser as a callback: the callback parser searches a whole list for a left-out
// value at the end of every object in it, which makes a list of 200,000 nodes take seconds.
class TreeKeysReader : public nlohmann::json_sax<nlohmann::json>
{
public:
    explicit TreeKeysReader(nlohmann::json &root) : m_root(root) {}

    struct Refusal {
        QString text;
        QString detail;
    };
    // Set when a value was refused (the parse stopped there); else the parser's error.
    const std::optional<Refusal> &refusal() const { return m_refusal; }
    const std::string &error() const { return m_error; }

    bool null() override { return add(nullptr); }
    bool boolean(bool v) override { return add(v); }
    bool number_integer(number_integer_t v) override { return add(v); }
    bool number_unsigned(number_unsigned_t v) override { return add(v); }
    bool number_float(number_float_t v, const string_t &) override { return add(v); }
    bool string(string_t &v) override { return add(std::move(v)); }
    bool binary(binary_t &v) override { return add(nlohmann::json::binary(std::move(v))); }

    bool start_object(std::size_t) override { return open(nlohmann::json::object()); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(nlohmann::json::array()); }
    bool end_array() override { return close(); }

    bool key(string_t &name) override
    {
        if (m_skipping)
            return true;
        const Open &top = m_open.back();
        const std::span<const Key> keys = top.place == Place::party ? std::span<const Key>(partyKeys)
                                                                    : std::span<const Key>(nodeKeys);
        const auto taken = std::find_if(keys.begin(), keys.end(), [&](const Key &k) { return k.name == name; });
        if (taken == keys.end()) {
            m_next = Place::ignored;
            return true;
        }
        m_next = taken->place;
        m_key = taken->name;
        m_element = &(*top.value)[name];
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e) override
    {
        m_error = e.what();
        return false;
    }

private:
    // What the value about to come is to the tree.
    enum class Place {
        root,      // the reply: a map (a node), else refused as a whole after the parse
        node,      // an item of a node list, a map
        party,     // an item of "parties", a map
        nodeList,  // "divisions", "districts", ...: a list of nodes
        partyList, // "parties": a list of parties
        scalar,    // "id", "name", "percentage"
        ignored,   // under a key no reader takes
    };
    struct Key {
        std::string_view name;
        Place place;
    };
    static constexpr std::array<Key, 8> nodeKeys{{{"id", Place::scalar},
                                                  {"name", Place::scalar},
                                                  {"parties", Place::partyList},
                                                  {"divisions", Place::nodeList},
                                                  {"districts", Place::nodeList},
                                                  {"constituencies", Place::nodeList},
                                                  {"upazillas", Place::nodeList},
                                                  {"unions", Place::nodeList}}};
    static constexpr std::array<Key, 2> partyKeys{{{"name", Place::scalar}, {"percentage", Place::scalar}}};

    struct Open {
        nlohmann::json *value;
        Place place;          // node, party or root for a map; nodeList or partyList for a list
        std::string_view key; // a list's key
    };

    // The place of the value about to come: the open list's item, else what the key gave.
    Place next() const
    {
        if (m_open.empty())
            return Place::root;
        switch (m_open.back().place) {
        case Place::nodeList:
            return Place::node;
        case Place::partyList:
            return Place::party;
        default:
            return m_next;
        }
    }

    static QString qText(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

    bool stopAt(const QString &detail, const QString &text = OverviewDocument::unreadableTreeText)
    {
        m_refusal = Refusal{text, detail};
        return false;
    }

    bool stopAtItem()
    {
        return stopAt(QStringLiteral("an item of \"%1\" is not a JSON object")
                          .arg(qText(m_open.back().key)));
    }

    template <typename V>
    bool add(V &&v)
    {
        if (m_skipping)
            return true;
        switch (next()) {
        case Place::ignored:
            return true;
        case Place::node:
        case Place::party:
            return stopAtItem();
        default:
            place(nlohmann::json(std::forward<V>(v)));
            return true;
        }
    }

    bool open(nlohmann::json container)
    {
        if (m_skipping) {
            ++m_skipping;
            return true;
        }
        const bool list = container.is_array();
        const Place at = next();
        Place inside = Place::ignored;
        switch (at) {
        case Place::ignored:
            m_skipping = 1;
            return true;
        case Place::root:
            if (list)
                return stopAt(QStringLiteral("Expected a JSON object, got array"), BulkDataText::wrongKind);
            inside = Place::root;
            break;
        case Place::node:
        case Place::party:
            if (list)
                return stopAtItem();
            inside = at;
            break;
        case Place::nodeList:
        case Place::partyList:
            if (!list)
                return stopAt(QStringLiteral("\"%1\" must be a list").arg(qText(m_key)));
            inside = at;
            break;
        case Place::scalar:
            return stopAt(QStringLiteral("\"%1\" must not be a %2")
                              .arg(qText(m_key),
                                   list ? QStringLiteral("list") : QStringLiteral("map")));
        }
        const std::string_view key = m_key;
        m_open.push_back({place(std::move(container)), inside, key});
        return true;
    }

    bool close()
    {
        if (m_skipping)
            --m_skipping;
        else
            m_open.pop_back();
        return true;
    }

    // Only the last item of a list is ever open, so the pointers held stay valid.
    nlohmann::json *place(nlohmann::json value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        nlohmann::json &top = *m_open.back().value;
        if (top.is_array()) {
            top.push_back(std::move(value));
            return &top.back();
        }
        *m_element = std::move(value);
        return m_element;
    }

    nlohmann::json &m_root;
    std::vector<Open> m_open;
    nlohmann::json *m_element = nullptr;
    Place m_next = Place::ignored; // the place the last key gave
    std::string_view m_key;        // the last key taken
    int m_skipping = 0;            // levels open inside a value left out
    std::optional<Refusal> m_refusal;
    std::string m_error;
};

OverviewDocument readTree(const nlohmann::json &json)
{
    OverviewDocument document;
    try {
        document.tree = MapTreeModel::fromJson(json);
    } catch (const std::exception &e) {
        refuse(OverviewDocument::unreadableTreeText, QString::fromUtf8(e.what()));
    }
    document.seats = MapTreeLoader::getAllConstituencies(document.tree);
    return document;
}

} // namespace

OverviewDocument OverviewDocument::fromReply(const std::string &text, const QString &key)
{
    if (text.size() > maxTextBytes)
        refuse(tooLargeText, QStringLiteral("%1 bytes, at most %2 are taken")
                                 .arg(qulonglong(text.size()))
                                 .arg(qulonglong(maxTextBytes)));
    if (const auto deep = jsonTooDeepAt(text))
        refuse(BulkDataText::jsonDamaged,
               QStringLiteral("nested deeper than %1 levels (at byte %2)").arg(jsonDepthLimit).arg(qulonglong(*deep)));
    const JsonTally tally = jsonTally(text);
    checkCounts(tally.objects, tally.mostKeys);

    // Whatever sits under a key that neither a node nor a party reads is checked as JSON
    // but not built, and a list or map where the tree takes none is refused unbuilt: a
    // reply of megabytes of padding then costs its text and no more.
    nlohmann::json json;
    TreeKeysReader reader(json);
    if (!nlohmann::json::sax_parse(text, &reader)) {
        if (const auto &refusal = reader.refusal())
            refuse(refusal->text, refusal->detail);
        refuse(BulkDataText::jsonDamaged, QString::fromStdString(reader.error()));
    }
    if (!json.is_object())
        refuse(BulkDataText::wrongKind, QStringLiteral("Expected a JSON object, got ") + QString::fromUtf8(json.type_name()));
    // A JSON object has text keys only: the conversion a stored copy needs is the
    // identity here, so the document is read as it is.
    OverviewDocument document = readTree(json);
    json = nlohmann::json();
    if (!isUsable(document.tree))
        refuse(emptyTreeText, QStringLiteral("the reply holds no division"));
    try {
        document.stored = HiveBox::prepare(key, storedForm(document.tree));
    } catch (const std::exception &e) {
        refuse(tooLargeText, QStringLiteral("the tree cannot be stored: ") + QString::fromUtf8(e.what()));
    }
    if (std::size_t(document.stored->frame.size()) > maxStoredBytes)
        refuse(tooLargeText, QStringLiteral("the tree takes %1 bytes stored, at most %2 are kept")
                                 .arg(qulonglong(document.stored->frame.size()))
                                 .arg(qulonglong(maxStoredBytes)));
    return document;
}

nlohmann::json OverviewDocument::storedForm(const MapTreeModel &tree)
{
    nlohmann::json node = nlohmann::json::object();
    if (!tree.name().isEmpty())
        node["name"] = tree.name().toStdString();
    if (!tree.parties().isEmpty()) {
        nlohmann::json parties = nlohmann::json::array();
        for (const Party &party : tree.parties())
            parties.push_back({{"name", party.name.toStdString()}, {"percentage", party.percentage}});
        node["parties"] = std::move(parties);
    }
    const std::pair<const char *, const MapTreeModel::Children &> lists[] = {
        {"divisions", tree.divisions()},   {"districts", tree.districts()}, {"constituencies", tree.constituencies()},
        {"upazillas", tree.upazillas()},   {"unions", tree.unions()},
    };
    for (const auto &[key, children] : lists) {
        if (!children)
            continue;
        nlohmann::json items = nlohmann::json::array();
        for (const MapTreeModel &child : *children)
            items.push_back(storedForm(child));
        node[key] = std::move(items);
    }
    return node;
}

OverviewDocument OverviewDocument::fromStored(const BoxValue &value)
{
    std::size_t maps = 0, mostEntries = 0;
    tallyStored(value, maps, mostEntries);
    checkCounts(maps, mostEntries);
    nlohmann::json json;
    try {
        json = convertToMap(value).toJson();
    } catch (const std::exception &e) {
        refuse(unreadableTreeText, QString::fromUtf8(e.what()));
    }
    return readTree(json);
}

BoxValue OverviewDocument::convertToMap(const BoxValue &value)
{
    return convertAt(value, 1);
}

void OverviewDocument::readStoredOffThread(BoxValue stored, QObject *receiver, StoredRead done)
{
    QPointer<QObject> target(receiver);
    auto work = [target, stored = std::move(stored), done = std::move(done)]() mutable {
        std::optional<OverviewDocument> document;
        QString error;
        try {
            document = fromStored(stored);
        } catch (const ApiError &e) {
            error = e.text();
            Print::throttled(QStringLiteral("The stored overview tree is unreadable: ") + e.detail());
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        stored = BoxValue();
        UiAnswer::post(target, [document = std::move(document), error, done = std::move(done)]() mutable {
            done(std::move(document), error);
        });
    };
    (void)QtConcurrent::run(std::move(work));
}

bool OverviewDocument::isUsable(const MapTreeModel &tree)
{
    return tree.divisions() && !tree.divisions()->isEmpty();
}
