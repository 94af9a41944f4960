/*
 * Turns taps on a chain of area chips into the choices of the next level, then into wards and
 * centres. Division and district are remembered by name and looked up in the tree again, while the
 * constituency is held as its own copy, in which the areas below it are searched by id. choose()
 * stores a selection, clears what lies beneath it and emits changed(), after which chipRows()
 * derives the rows from the selections. Wards and centres are cached results of resolveUnion(), so
 * they have to be recomputed when a selection above them changes.
 */
#include "provider/voter_list_parent_state.h"

#include "database/center_data_saved.h"
#include "model/json_read.h"

#include <algorithm>

namespace {

using nlohmann::json;

// Records without a name compare as empty text and so come first. The sort is stable: records with
// equal names keep the order they have in the data.
template <typename T>
void sortByName(std::vector<T> &list)
{
    // QString's ordering compares UTF-16 code units, without any locale collation.
    std::stable_sort(list.begin(), list.end(), [](const T &a, const T &b) {
        return a.nameBn.value_or(QString()) < b.nameBn.value_or(QString());
    });
}

template <typename T>
std::vector<T> sorted(std::vector<T> list)
{
    // `list` is this function's own copy, so the caller's records keep their order; a temporary is
    // moved in and costs no copy.
    sortByName(list);
    return list;
}

// The same order as sorted(), without copying the records (the division and district
// rows are rebuilt at every choice, and a division holds its whole subtree).
template <typename T>
std::vector<const T *> sortedRefs(const std::vector<T> &list)
{
    // The pointers refer into `list`, which must outlive the result and must not be resized or
    // reordered meanwhile. Passing a temporary would leave them dangling.
    std::vector<const T *> out;
    out.reserve(list.size());
    for (const T &item : list)
        out.push_back(&item);
    std::stable_sort(out.begin(), out.end(), [](const T *a, const T *b) {
        return a->nameBn.value_or(QString()) < b->nameBn.value_or(QString());
    });
    return out;
}

// An absent list and an id that is not in it both give null. With duplicate ids the first record
// in list order wins.
template <typename T>
const T *findById(const std::optional<std::vector<T>> &list, qint64 id)
{
    if (!list)
        return nullptr;
    for (const T &item : *list)
        if (item.id == id)
            return &item;
    return nullptr;
}

template <typename T>
T *findById(std::optional<std::vector<T>> &list, qint64 id)
{
    // std::as_const selects the const overload above; without it this function would call itself
    // without end. Casting the const away again is allowed because the list was passed in as
    // mutable.
    return const_cast<T *>(findById(std::as_const(list), id));
}

// A record without a name never matches, not even a search for empty text, although sorting treats
// the two alike.
template <typename T>
const T *findByName(const std::optional<std::vector<T>> &list, const QString &name)
{
    if (!list)
        return nullptr;
    for (const T &item : *list)
        if (item.nameBn && *item.nameBn == name)
            return &item;
    return nullptr;
}

// The chips only need the label (and the id to tell siblings apart), so the rows of the
// upper levels do not copy whole subtrees into their maps at every rebuild.
json labelJson(qint64 id, const std::optional<QString> &nameBn)
{
    // A missing name is written as an explicit null, which nameOf() reads back as no name.
    return json{{"id", id}, {"nameBn", nameBn ? json(nameBn->toStdString()) : json(nullptr)}};
}

template <typename T>
std::vector<json> itemMaps(const std::vector<T> &list)
{
    std::vector<json> out;
    out.reserve(list.size());
    for (const T &item : list)
        out.emplace_back(item.toJson());
    return out;
}

template <typename T>
std::vector<json> labelMaps(const std::vector<const T *> &list)
{
    std::vector<json> out;
    out.reserve(list.size());
    for (const T *item : list)
        out.push_back(labelJson(item->id, item->nameBn));
    return out;
}

// A missing key, a null and a value of another type all give no name, so choosing such an item
// leaves the selection empty.
std::optional<QString> nameOf(const json &item)
{
    const auto it = item.find("nameBn");
    if (it == item.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// The area with `id` 0 that stands for one the chooser cannot find.
const Upazilla &emptyUpazilla()
{
    // Static, so the pointer that resolvedUpazilla() hands out stays valid after the call.
    static const Upazilla none{};
    return none;
}

} // namespace

VoterListParentState::VoterListParentState(QObject *parent) : QObject(parent)
{
    m_downloader = [](QObject *context, QObject *receiver, ApiDataCallback done, ProgressCallback onProgress) {
        getAndDecryptApiData(context, lookupPath, receiver, std::move(done), {.onProgress = std::move(onProgress)});
    };
}

void VoterListParentState::setDownloader(Downloader downloader)
{
    m_downloader = std::move(downloader);
}

void VoterListParentState::setOnlineCheck(std::function<bool()> online)
{
    m_online = std::move(online);
}

QString VoterListParentState::loadingMessage() const
{
    // The conversion to int cuts the fraction off: a progress of 0.999 still reads 99%.
    return QStringLiteral("লোড হচ্ছে ") + QString::number(int(m_progress * 100)) + QStringLiteral("%");
}

// ---------------------------------------------------------------------------------------
// Item lists

std::vector<Lookup> VoterListParentState::getDivisions() const
{
    return sorted(m_lookupData);
}

std::vector<District> VoterListParentState::getDistricts() const
{
    if (!m_selectedDivision)
        return {};
    // The first division with the chosen name decides, even when it has no districts; a later one
    // of the same name is not tried.
    for (const Lookup &division : m_lookupData)
        if (division.nameBn && *division.nameBn == *m_selectedDivision)
            return division.districts ? sorted(*division.districts) : std::vector<District>{};
    return {};
}

std::vector<Constituency> VoterListParentState::getConstituencies() const
{
    // Both names are needed, because the district is searched only inside the chosen division; a
    // district of the same name elsewhere must not match.
    if (!m_selectedDistrict || !m_selectedDivision)
        return {};
    for (const Lookup &division : m_lookupData) {
        if (!division.nameBn || *division.nameBn != *m_selectedDivision)
            continue;
        const District *district = findByName(division.districts, *m_selectedDistrict);
        // Ends the search instead of moving on, so this stays with the same division that
        // getDistricts() uses.
        if (!district || !district->constituencies)
            return {};
        return sorted(*district->constituencies);
    }
    return {};
}

std::vector<Upazilla> VoterListParentState::getUpazillas() const
{
    // Reads the held constituency, not the tree, so replacing m_lookupData alone does not change
    // this list.
    if (!m_selectedConstituency || !m_selectedConstituency->upazillas)
        return {};
    return sorted(*m_selectedConstituency->upazillas);
}

// Null means that nothing is chosen or the constituency has no upazila list; an id that is not in
// the list gives the empty record instead. A found record lies inside m_selectedConstituency, so
// the pointer is good only until that member is assigned or reset.
const Upazilla *VoterListParentState::resolvedUpazilla() const
{
    if (!m_selectedUpazilla || !m_selectedConstituency || !m_selectedConstituency->upazillas)
        return nullptr;
    const Upazilla *found = findById(m_selectedConstituency->upazillas, m_selectedUpazilla->id);
    return found ? found : &emptyUpazilla();
}

bool VoterListParentState::hasCitiesAvailable() const
{
    const Upazilla *upazilla = resolvedUpazilla();
    // An absent list and an empty one count the same; either way chipRows() offers no chip for
    // that type.
    return upazilla && upazilla->cities && !upazilla->cities->empty();
}

bool VoterListParentState::hasUnionsAvailable() const
{
    const Upazilla *upazilla = resolvedUpazilla();
    return upazilla && upazilla->unions && !upazilla->unions->empty();
}

std::vector<City> VoterListParentState::getCitiesOrUnions() const
{
    const Upazilla *upazilla = resolvedUpazilla();
    if (!upazilla || !m_selectedType)
        return {};
    if (*m_selectedType == typeCity) {
        if (upazilla->cities && !upazilla->cities->empty())
            return sorted(*upazilla->cities);
        return {};
    }
    if (*m_selectedType == typeUnion && upazilla->unions) {
        // Unions take the shape of cities so that one row can show either kind. The id is carried
        // over, and resolveUnion() needs it to find the union again.
        std::vector<City> out;
        out.reserve(upazilla->unions->size());
        for (const Union &u : *upazilla->unions)
            out.push_back(City{.id = u.id, .nameBn = u.nameBn, .unions = std::nullopt});
        return sorted(std::move(out));
    }
    return {};
}

std::vector<Union> VoterListParentState::getUnionsUnderCity() const
{
    const Upazilla *upazilla = resolvedUpazilla();
    // The type check matters because under typeUnion m_selectedCity holds a union's id, which
    // could equal the id of some unrelated city. An unset type also fails it.
    if (!upazilla || !m_selectedCity || m_selectedType != typeCity)
        return {};
    const City *city = findById(upazilla->cities, m_selectedCity->id);
    if (!city || !city->unions || city->unions->empty())
        return {};
    return sorted(*city->unions);
}

// Follows the selections by id through the held constituency. With typeCity, city 5 and union 12,
// it finds city 5 and then union 12 in that city's list; with typeUnion, m_selectedCity itself
// carries id 12 and is looked up in the upazila's own unions. The result is mutable because
// computeCenters() sorts centres in place.
Union *VoterListParentState::resolveUnion()
{
    if (!m_selectedConstituency || !m_selectedConstituency->upazillas || !m_selectedUpazilla)
        return nullptr;
    Upazilla *upazilla = findById(m_selectedConstituency->upazillas, m_selectedUpazilla->id);
    if (!upazilla)
        return nullptr; // the empty upazilla has no lists
    Union *found = nullptr;
    if (m_selectedType == typeCity && m_selectedCity && m_selectedUnion) {
        City *city = findById(upazilla->cities, m_selectedCity->id);
        if (city)
            found = findById(city->unions, m_selectedUnion->id);
    } else if (m_selectedType == typeUnion && m_selectedCity) {
        found = findById(upazilla->unions, m_selectedCity->id);
    }
    // An area with id 0 stands for "none" and cannot be reached.
    return found && found->id != 0 ? found : nullptr;
}

void VoterListParentState::computeWards()
{
    Union *resolved = resolveUnion();
    if (!resolved) {
        m_wards.clear();
        m_centers.clear();
        return;
    }
    // When there are wards, m_centers is left as it is; choose() has already emptied it through
    // clearBelow(), so no centres show until a ward is picked.
    m_wards = resolved->wards ? sorted(*resolved->wards) : std::vector<Ward>{};
    if (m_wards.empty())
        computeCenters(); // a union without wards shows its centres at once
}

void VoterListParentState::computeCenters()
{
    Union *resolved = resolveUnion();
    if (!resolved) {
        m_centers.clear();
        return;
    }
    std::vector<Center> *taken = nullptr;
    // The union's own centres are used while no ward is chosen or the union has no ward list. A
    // chosen ward that cannot be found, or has no centres, gives an empty result and does not fall
    // back to the union's centres.
    if (!m_selectedWard || !resolved->wards) {
        if (resolved->centers)
            taken = &*resolved->centers;
    } else if (Ward *ward = findById(resolved->wards, m_selectedWard->id); ward && ward->centers) {
        taken = &*ward->centers;
    }
    if (!taken) {
        m_centers.clear();
        return;
    }
    // Sorts the list inside m_selectedConstituency and then copies it, so the held record keeps
    // the new order. Lookups go by id and do not depend on it.
    sortByName(*taken);
    m_centers = *taken;
}

// The compute functions emit nothing, which lets choose() combine several steps under a single
// changed(). This wrapper and getCenters() add the signal for direct callers.
void VoterListParentState::getWards()
{
    computeWards();
    Q_EMIT changed();
}

void VoterListParentState::getCenters()
{
    computeCenters();
    Q_EMIT changed();
}

// ---------------------------------------------------------------------------------------
// Choices

void VoterListParentState::clearBelow(Row row)
{
    // Relies on the Row values rising from top to bottom. For upazilla (4) the test 4 < 4 fails
    // and the upazila stays, while type (5) and everything after it are cleared. A new row has to
    // be numbered by its place on screen.
    const int level = int(row);
    if (level < int(Row::district))
        m_selectedDistrict.reset();
    if (level < int(Row::constituency))
        m_selectedConstituency.reset();
    if (level < int(Row::upazilla))
        m_selectedUpazilla.reset();
    if (level < int(Row::type))
        m_selectedType.reset();
    if (level < int(Row::cityOrUnion))
        m_selectedCity.reset();
    if (level < int(Row::unionUnderCity))
        m_selectedUnion.reset();
    if (level < int(Row::ward)) {
        m_selectedWard.reset();
        m_wards.clear();
    }
    m_centers.clear();
}

void VoterListParentState::choose(Row row, const json &item)
{
    switch (row) {
    case Row::division:
        // Only the name is kept, so divisions that share a name cannot be told apart later.
        m_selectedDivision = nameOf(item);
        break;
    case Row::district:
        m_selectedDistrict = nameOf(item);
        break;
    case Row::constituency:
        // Rebuilds the whole record from the map, subtree included. The item has to be one of the
        // row's full maps: from a bare label, the upazila row would have nothing to list.
        m_selectedConstituency = Constituency::fromJson(item);
        break;
    case Row::upazilla:
        m_selectedUpazilla = Upazilla::fromJson(item);
        break;
    case Row::type:
        m_selectedType = nameOf(item);
        break;
    case Row::cityOrUnion:
        // m_selectedType is still the type this row was drawn for, since choosing here clears only
        // rows further down. The union is stored as a city with the same id, as resolveUnion()
        // expects.
        if (m_selectedType == typeUnion) {
            const Union chosen = Union::fromJson(item);
            m_selectedCity = City{.id = chosen.id, .nameBn = chosen.nameBn, .unions = std::nullopt};
        } else {
            m_selectedCity = City::fromJson(item);
        }
        break;
    case Row::unionUnderCity:
        m_selectedUnion = Union::fromJson(item);
        break;
    case Row::ward:
        m_selectedWard = Ward::fromJson(item);
        break;
    }
    // Has to run before the recomputation below. Afterwards it would wipe the fresh wards and
    // centres, and a ward left from the previous union would steer computeCenters().
    clearBelow(row);

    // A union is settled either in its row under a city or, with typeUnion, already in the city
    // row. A chosen city alone settles nothing yet, because its unions come in the next row.
    const bool unionChosen =
        row == Row::unionUnderCity || (row == Row::cityOrUnion && m_selectedType == typeUnion);
    if (unionChosen)
        computeWards();
    else if (row == Row::ward)
        computeCenters();
    // changed() goes out first, so directly connected receivers have rebuilt the rows before the
    // scroll request reaches them.
    Q_EMIT changed();
    if (row != Row::ward)
        Q_EMIT scrollToBottomRequested();
}

void VoterListParentState::resetSelections()
{
    // clearBelow() keeps the selection of the row it is given, so the division has to be reset
    // separately.
    m_selectedDivision.reset();
    clearBelow(Row::division);
    Q_EMIT changed();
}

// ---------------------------------------------------------------------------------------
// Rows

QString VoterListParentState::titleOf(Row row, const std::optional<QString> &selectedType)
{
    switch (row) {
    case Row::division:
        return QStringLiteral("বিভাগ নির্বাচন করুন");
    case Row::district:
        return QStringLiteral("জেলা নির্বাচন করুন");
    case Row::constituency:
        return QStringLiteral("নির্বাচনী এলাকা নির্বাচন করুন");
    case Row::upazilla:
        return QStringLiteral("উপজেলা নির্বাচন করুন");
    case Row::type:
        return QStringLiteral("টাইপ নির্বাচন করুন");
    case Row::cityOrUnion:
        // With no type chosen the comparison is false and the city title is returned.
        return selectedType == typeUnion ? QStringLiteral("ইউনিয়ন নির্বাচন করুন")
                                         : QStringLiteral("শহর/পৌরসভা নির্বাচন করুন");
    case Row::unionUnderCity:
        return QStringLiteral("ইউনিয়ন নির্বাচন করুন");
    case Row::ward:
        return QStringLiteral("ওয়ার্ড নির্বাচন করুন");
    }
    return {};
}

std::vector<VoterListParentState::ChipRow> VoterListParentState::chipRows() const
{
    std::vector<ChipRow> rows;
    rows.reserve(8);
    // Hidden rows are added too, so the result holds all eight in Row order and a row's index is
    // its enum value minus one.
    auto add = [&](Row row, std::vector<json> items, std::optional<json> selected, bool shownWhen) {
        // Must be worked out before the next line moves `items` away.
        const bool visible = shownWhen && !items.empty();
        rows.push_back(ChipRow{row, titleOf(row, m_selectedType), std::move(items), std::move(selected), visible});
    };

    const std::vector<const Lookup *> divisions = sortedRefs(m_lookupData);
    std::optional<json> division;
    const Lookup *chosenDivision = nullptr;
    // The selected label is rebuilt from the tree. If the tree no longer has the chosen name, the
    // row shows no selection and the district row gets no items, though the stored name remains.
    if (m_selectedDivision)
        for (const Lookup &d : m_lookupData)
            if (d.nameBn == m_selectedDivision) {
                chosenDivision = &d;
                division = labelJson(d.id, d.nameBn);
                break;
            }
    add(Row::division, labelMaps(divisions), division, true);

    // The districts of the first division with the chosen name (getDistricts(), uncopied).
    std::vector<const District *> districts;
    if (chosenDivision && chosenDivision->districts)
        districts = sortedRefs(*chosenDivision->districts);
    std::optional<json> district;
    if (m_selectedDistrict)
        for (const District *d : districts)
            if (d->nameBn == m_selectedDistrict) {
                district = labelJson(d->id, d->nameBn);
                break;
            }
    add(Row::district, labelMaps(districts), district, m_selectedDivision.has_value());

    // From the constituency down a chip's map carries its record whole: choosing it takes
    // the record (with its subtree) from the map.
    add(Row::constituency, itemMaps(getConstituencies()),
        m_selectedConstituency ? std::optional(labelJson(m_selectedConstituency->id, m_selectedConstituency->nameBn))
                               : std::nullopt,
        m_selectedDistrict.has_value());

    add(Row::upazilla, itemMaps(getUpazillas()),
        m_selectedUpazilla ? std::optional(labelJson(m_selectedUpazilla->id, m_selectedUpazilla->nameBn))
                           : std::nullopt,
        m_selectedConstituency.has_value());

    // Type chips have no id; choose() keeps only their name, which is then compared with typeCity
    // and typeUnion.
    std::vector<json> types;
    if (hasCitiesAvailable())
        types.push_back(json{{"nameBn", typeCity.toStdString()}});
    if (hasUnionsAvailable())
        types.push_back(json{{"nameBn", typeUnion.toStdString()}});
    add(Row::type, std::move(types),
        m_selectedType ? std::optional(json{{"nameBn", m_selectedType->toStdString()}}) : std::nullopt,
        m_selectedUpazilla.has_value());

    add(Row::cityOrUnion, itemMaps(getCitiesOrUnions()),
        m_selectedCity ? std::optional(labelJson(m_selectedCity->id, m_selectedCity->nameBn)) : std::nullopt,
        m_selectedType.has_value());

    add(Row::unionUnderCity, itemMaps(getUnionsUnderCity()),
        m_selectedUnion ? std::optional(labelJson(m_selectedUnion->id, m_selectedUnion->nameBn)) : std::nullopt,
        m_selectedType == typeCity && m_selectedCity.has_value());

    // Needs no condition of its own: m_wards is emptied whenever a higher row is chosen, and a row
    // without items is hidden.
    add(Row::ward, itemMaps(m_wards),
        m_selectedWard ? std::optional(labelJson(m_selectedWard->id, m_selectedWard->nameBn)) : std::nullopt, true);
    return rows;
}

// ---------------------------------------------------------------------------------------
// Opening a centre

bool VoterListParentState::mayOpenFromAllLists(bool isOnlyVisitor, bool allowVoterListPublic)
{
    return !isOnlyVisitor || allowVoterListPublic;
}

bool VoterListParentState::mayOpenFromMyArea(bool isOnlyVisitor)
{
    return !isOnlyVisitor;
}

QString VoterListParentState::databaseKeyOf(const Center &center)
{
    return QString::number(center.id);
}

QString VoterListParentState::databaseKeyOf(const ContributorArea &area)
{
    return ownAreaDatabaseKey(area.center.id, area.center.nameBn);
}

std::vector<VoterListParentState::ContributorArea>
VoterListParentState::contributorAreas(const std::optional<json> &contributors)
{
    std::vector<ContributorArea> out;
    if (!contributors || !contributors->is_array())
        return out;
    for (const json &entry : *contributors) {
        // An entry that is not an object still yields an area with default values, so the result
        // has as many entries as the input and positions correspond.
        ContributorArea area;
        if (entry.is_object()) {
            // The first centre id; 0 without one (a missing, null or empty list, or a first
            // element that is not a whole number).
            const auto ids = entry.find("centerIds");
            // Only the first element counts: ["x", 5] gives 0, not 5, and 12.0 also gives 0
            // because it is stored as a floating-point number.
            if (ids != entry.end() && ids->is_array() && !ids->empty()) {
                const json &first = ids->front();
                if (first.is_number_integer())
                    area.center.id = first.get<qint64>();
            }
            // The area code titles the tile; a number stands as its digits.
            const auto code = entry.find("areaCode");
            // Text is taken unchanged, so "0123" keeps its leading zero, and the number 123
            // becomes "123". Any other kind of value leaves the name unset.
            if (code != entry.end() && code->is_string())
                area.center.nameBn = QString::fromStdString(code->get<std::string>());
            else if (code != entry.end() && code->is_number_integer())
                area.center.nameBn = QString::fromStdString(code->dump());
        }
        out.push_back(std::move(area));
    }
    return out;
}
