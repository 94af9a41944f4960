#include "provider/overview_document.h"

#include "api/api_error.h"
#include "api/encrypted_data.h"
#include "platform/json_depth.h"
#include "provider/provider_overview_map.h"
#include "service/loader/map_tree_loader.h"

#include <algorithm>
#include <exception>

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

OverviewDocument OverviewDocument::fromReply(const std::string &text)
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

    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception &e) {
        refuse(BulkDataText::jsonDamaged, QString::fromUtf8(e.what()));
    }
    if (!json.is_object())
        refuse(BulkDataText::wrongKind, QStringLiteral("Expected a JSON object, got ") + QString::fromUtf8(json.type_name()));
    // A JSON object has text keys only: the conversion a stored copy needs is the
    // identity here, so the document is read as it is.
    OverviewDocument document = readTree(json);
    if (!isUsable(document.tree))
        refuse(emptyTreeText, QStringLiteral("the reply holds no division"));
    document.stored = std::move(json);
    return document;
}

OverviewDocument OverviewDocument::fromStored(const BoxValue &value)
{
    std::size_t maps = 0, mostEntries = 0;
    tallyStored(value, maps, mostEntries);
    checkCounts(maps, mostEntries);
    nlohmann::json json;
    try {
        json = ProviderOverviewMap::convertToMap(value).toJson();
    } catch (const std::exception &e) {
        refuse(unreadableTreeText, QString::fromUtf8(e.what()));
    }
    return readTree(json);
}

bool OverviewDocument::isUsable(const MapTreeModel &tree)
{
    return tree.divisions() && !tree.divisions()->isEmpty();
}
