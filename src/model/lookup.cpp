/*
 * Converts the area tree between JSON and nested structs. Reading descends by mutual recursion: a
 * fromJson overload forwards to the read template of its level, which hands each child list to
 * readList, which calls fromJson on the children. Writing follows the same path with toJson and
 * writeList. readStoredLookupTree enters from the top for a whole list of divisions. A JsonError
 * passes up through the levels above it, so no partly read tree is returned.
 */
#include "model/lookup.h"

#include "model/json_read.h"

#include <string>

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A child's failure names where in the tree it happened ("districts[2].constituencies[0]: ...").
template <typename Child, typename J>
std::optional<std::vector<Child>> readList(const J &obj, const char *key)
{
    // A missing key and a null both come back as a null pointer and leave the list unset, while []
    // goes on and gives a set, empty list.
    const J *value = json_read::find(obj, key);
    if (!value)
        return std::nullopt;
    if (!value->is_array())
        json_read::fail(key, "a list");
    std::vector<Child> out;
    out.reserve(value->size());
    size_t index = 0;
    for (const J &element : *value) {
        if (!element.is_object())
            throw JsonError(std::string(key) + "[" + std::to_string(index) + "]: not a JSON object");
        try {
            out.push_back(Child::fromJson(element));
        } catch (const JsonError &e) {
            // Each level puts its own key and index in front as the error travels up: a text id in
            // the first seat of the third district ends as districts[2]: constituencies[0]: "id"
            // must be an integer.
            throw JsonError(std::string(key) + "[" + std::to_string(index) + "]: " + e.what());
        }
        ++index;
    }
    return out;
}

// Leaves the key out for an unset list but writes [] for an empty one, so reading the output back
// keeps the two apart.
template <typename Child>
void writeList(ordered_json &out, const char *key, const std::optional<std::vector<Child>> &list)
{
    if (!list)
        return;
    ordered_json array = ordered_json::array();
    for (const Child &child : *list)
        array.push_back(child.toJson());
    out[key] = std::move(array);
}

ordered_json optionalText(const std::optional<QString> &text)
{
    return text ? ordered_json(text->toStdString()) : ordered_json(nullptr);
}

// This and the readers below are templates because json and ordered_json are distinct types; one
// body then keeps the rules equal for both.
template <typename J>
Center readCenter(const J &j)
{
    Center c;
    // A missing or null id throws here, unlike nameBn, which may be absent.
    c.id = json_read::integer(j, "id");
    c.nameBn = json_read::optText(j, "nameBn");
    return c;
}

template <typename J>
Ward readWard(const J &j)
{
    Ward w;
    w.id = json_read::integer(j, "id");
    w.nameBn = json_read::optText(j, "nameBn");
    w.centers = readList<Center>(j, "centers");
    return w;
}

template <typename J>
Union readUnion(const J &j)
{
    Union u;
    u.id = json_read::integer(j, "id");
    u.nameBn = json_read::optText(j, "nameBn");
    // Wards and direct centers are read independently, so a union may hold both, either or
    // neither.
    u.wards = readList<Ward>(j, "wards");
    u.centers = readList<Center>(j, "centers");
    return u;
}

template <typename J>
City readCity(const J &j)
{
    City c;
    c.id = json_read::integer(j, "id");
    c.nameBn = json_read::optText(j, "nameBn");
    c.unions = readList<Union>(j, "unions");
    return c;
}

template <typename J>
Upazilla readUpazilla(const J &j)
{
    Upazilla u;
    u.id = json_read::integer(j, "id");
    u.nameBn = json_read::optText(j, "nameBn");
    u.unions = readList<Union>(j, "unions");
    u.cities = readList<City>(j, "cities");
    return u;
}

template <typename J>
Constituency readConstituency(const J &j)
{
    Constituency c;
    c.id = json_read::integer(j, "id");
    // Optional means only missing or null: a value of another kind, such as "12", still fails the
    // seat.
    c.constituencyId = json_read::optInt(j, "constituencyId");
    c.nameBn = json_read::optText(j, "nameBn");
    c.upazillas = readList<Upazilla>(j, "upazillas");
    return c;
}

template <typename J>
District readDistrict(const J &j)
{
    District d;
    d.id = json_read::integer(j, "id");
    d.nameBn = json_read::optText(j, "nameBn");
    d.constituencies = readList<Constituency>(j, "constituencies");
    return d;
}

template <typename J>
Lookup readLookup(const J &j)
{
    Lookup l;
    l.id = json_read::integer(j, "id");
    l.nameBn = json_read::optText(j, "nameBn");
    l.districts = readList<District>(j, "districts");
    return l;
}

} // namespace

// clang-format off
Center Center::fromJson(const json &j) { return readCenter(j); }
// With an overload for each JSON type, readList passes its elements on as they are, without
// converting a subtree to the other type.
Center Center::fromJson(const ordered_json &j) { return readCenter(j); }
Ward Ward::fromJson(const json &j) { return readWard(j); }
Ward Ward::fromJson(const ordered_json &j) { return readWard(j); }
Union Union::fromJson(const json &j) { return readUnion(j); }
Union Union::fromJson(const ordered_json &j) { return readUnion(j); }
City City::fromJson(const json &j) { return readCity(j); }
City City::fromJson(const ordered_json &j) { return readCity(j); }
Upazilla Upazilla::fromJson(const json &j) { return readUpazilla(j); }
Upazilla Upazilla::fromJson(const ordered_json &j) { return readUpazilla(j); }
Constituency Constituency::fromJson(const json &j) { return readConstituency(j); }
Constituency Constituency::fromJson(const ordered_json &j) { return readConstituency(j); }
District District::fromJson(const json &j) { return readDistrict(j); }
District District::fromJson(const ordered_json &j) { return readDistrict(j); }
Lookup Lookup::fromJson(const json &j) { return readLookup(j); }
Lookup Lookup::fromJson(const ordered_json &j) { return readLookup(j); }
// clang-format on

ordered_json Center::toJson() const
{
    // Starts as null and becomes an object at the first key; ordered_json keeps insertion order,
    // so the statement order here is the output order.
    ordered_json out;
    out["id"] = id;
    out["nameBn"] = optionalText(nameBn);
    return out;
}

ordered_json Ward::toJson() const
{
    ordered_json out;
    out["id"] = id;
    out["nameBn"] = optionalText(nameBn);
    writeList(out, "centers", centers);
    return out;
}

ordered_json Union::toJson() const
{
    ordered_json out;
    out["id"] = id;
    out["nameBn"] = optionalText(nameBn);
    writeList(out, "wards", wards);
    writeList(out, "centers", centers);
    return out;
}

ordered_json City::toJson() const
{
    ordered_json out;
    out["id"] = id;
    out["nameBn"] = optionalText(nameBn);
    writeList(out, "unions", unions);
    return out;
}

ordered_json Upazilla::toJson() const
{
    ordered_json out;
    out["id"] = id;
    out["nameBn"] = optionalText(nameBn);
    writeList(out, "unions", unions);
    writeList(out, "cities", cities);
    return out;
}

ordered_json Constituency::toJson() const
{
    ordered_json out;
    out["id"] = id;
    out["constituencyId"] = constituencyId ? ordered_json(*constituencyId) : ordered_json(nullptr);
    out["nameBn"] = optionalText(nameBn);
    writeList(out, "upazillas", upazillas);
    return out;
}

ordered_json District::toJson() const
{
    ordered_json out;
    out["id"] = id;
    out["nameBn"] = optionalText(nameBn);
    writeList(out, "constituencies", constituencies);
    return out;
}

ordered_json Lookup::toJson() const
{
    ordered_json out;
    out["id"] = id;
    out["nameBn"] = optionalText(nameBn);
    writeList(out, "districts", districts);
    return out;
}

std::vector<Lookup> readStoredLookupTree(const json &stored)
{
    if (!stored.is_array())
        throw JsonError("the stored lookup tree is not a list");
    std::vector<Lookup> out;
    out.reserve(stored.size());
    size_t index = 0;
    for (const json &element : stored) {
        // The box gives maps back with text keys only (it refuses any other key when it
        // opens), so a division object can be read as it is, without a copy.
        if (!element.is_object()) {
            // Keeps the place of a non-object element, so positions match the stored list: [null,
            // {"id": 3}] gives ids 0 and 3.
            out.push_back(Lookup{});
        } else {
            try {
                out.push_back(Lookup::fromJson(element));
            } catch (const JsonError &e) {
                // The index starts at 0 and counts placeholders too, so in that example an error
                // in the second element reads "division 1: ...".
                throw JsonError("division " + std::to_string(index) + ": " + e.what());
            }
        }
        ++index;
    }
    return out;
}
