// velmora_boundary_gen INPUT.json OUTPUT.cpp FUNCTION TYPE_WORD
//
// Checks one boundary data file and writes it as compact constants (record
// attributes, polygon and ring sizes, one flat array of coordinates) that
// src/data/map/boundary_table.cpp turns into the table at its first read.
// The program itself never opens the file. Anything the loader or the maps
// rely on is checked here, so bad data stops the build with the record named
// instead of reaching the program.
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

struct Record {
    long long id = 0;
    std::string code, name, type, parentId, parent;
    bool multiPolygon = false;
    unsigned polygonCount = 0;
};

struct Table {
    std::vector<Record> records;
    std::vector<unsigned> ringsPerPolygon;
    std::vector<unsigned> positionsPerRing;
    std::vector<double> coordinates; // longitude, latitude, longitude, ...
};

struct DataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char *const recordKeys[] = {"id", "code", "name", "type", "parentId", "parent", "geometry"};

std::string text(const Json &record, const char *key, const std::string &where)
{
    const Json &v = record.at(key);
    if (!v.is_string())
        throw DataError(where + ": \"" + key + "\" must be a text");
    return v.get<std::string>();
}

void readRing(const Json &ring, const std::string &where, Table &table)
{
    if (!ring.is_array())
        throw DataError(where + " is not a list of positions");
    if (ring.size() < 4)
        throw DataError(where + " has " + std::to_string(ring.size()) + " positions; a closed ring needs at least 4");
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Json &p = ring[i];
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
            throw DataError(where + ", position " + std::to_string(i) + ": must be [longitude, latitude]");
        const double lon = p[0].get<double>();
        const double lat = p[1].get<double>();
        if (!std::isfinite(lon) || !std::isfinite(lat))
            throw DataError(where + ", position " + std::to_string(i) + ": not a finite number");
        table.coordinates.push_back(lon);
        table.coordinates.push_back(lat);
    }
    if (ring.front() != ring.back())
        throw DataError(where + " is not closed: its last position differs from its first");
    table.positionsPerRing.push_back(unsigned(ring.size()));
}

void readPolygon(const Json &polygon, const std::string &where, Table &table)
{
    if (!polygon.is_array() || polygon.empty())
        throw DataError(where + " must be a non-empty list of rings");
    for (std::size_t r = 0; r < polygon.size(); ++r)
        readRing(polygon[r], where + ", ring " + std::to_string(r), table);
    table.ringsPerPolygon.push_back(unsigned(polygon.size()));
}

Table readTable(const Json &doc, const std::string &typeWord)
{
    if (!doc.is_array() || doc.empty())
        throw DataError("the file must hold a non-empty list of boundary records");
    Table table;
    for (std::size_t n = 0; n < doc.size(); ++n) {
        const Json &rec = doc[n];
        std::string where = "record " + std::to_string(n);
        if (!rec.is_object() || rec.size() != std::size(recordKeys))
            throw DataError(where + ": must be a map of exactly the keys id, code, name, type, parentId, parent, geometry");
        std::size_t k = 0;
        for (auto it = rec.begin(); it != rec.end(); ++it, ++k)
            if (it.key() != recordKeys[k])
                throw DataError(where + ": key " + std::to_string(k) + " is \"" + it.key() + "\", expected \"" +
                                recordKeys[k] + "\"");
        Record out;
        if (!rec["id"].is_number_integer())
            throw DataError(where + ": \"id\" must be an integer");
        out.id = rec["id"].get<long long>();
        out.code = text(rec, "code", where);
        out.name = text(rec, "name", where);
        where += " (" + out.name + ")";
        out.type = text(rec, "type", where);
        if (out.type != typeWord)
            throw DataError(where + ": \"type\" is \"" + out.type + "\", expected \"" + typeWord + "\"");
        out.parentId = text(rec, "parentId", where);
        out.parent = text(rec, "parent", where);

        const Json &geometry = rec["geometry"];
        if (!geometry.is_object() || geometry.size() != 2 || geometry.begin().key() != "type" ||
            std::next(geometry.begin()).key() != "coordinates")
            throw DataError(where + ": \"geometry\" must be a map of exactly \"type\" and \"coordinates\"");
        const Json &kind = geometry["type"];
        const Json &coordinates = geometry["coordinates"];
        if (kind == "Polygon") {
            readPolygon(coordinates, where + ", polygon 0", table);
            out.polygonCount = 1;
        } else if (kind == "MultiPolygon") {
            if (!coordinates.is_array() || coordinates.empty())
                throw DataError(where + ": a MultiPolygon needs a non-empty list of polygons");
            for (std::size_t p = 0; p < coordinates.size(); ++p)
                readPolygon(coordinates[p], where + ", polygon " + std::to_string(p), table);
            out.multiPolygon = true;
            out.polygonCount = unsigned(coordinates.size());
        } else {
            throw DataError(where + ": geometry type must be \"Polygon\" or \"MultiPolygon\"");
        }
        table.records.push_back(std::move(out));
    }
    return table;
}

// A C++ string literal; octal escapes keep any byte safe without running into the next character.
std::string literal(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7f && c != '?') {
            out += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

// The shortest text that reads back as the same double.
std::string number(double d)
{
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, end);
    if (s.find_first_of(".eE") == std::string::npos)
        s += ".0";
    return s;
}

template <typename T, typename F>
void writeArray(std::ostream &os, const char *type, const char *name, const std::vector<T> &values, F format,
                int perLine)
{
    os << "    static constexpr " << type << ' ' << name << "[] = {\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
        os << (i % perLine == 0 ? "        " : " ") << format(values[i]) << ',';
        if (i % perLine == std::size_t(perLine - 1) || i + 1 == values.size())
            os << '\n';
    }
    os << "    };\n";
}

std::string writeSource(const Table &table, const std::string &function, const std::string &input)
{
    std::ostringstream os;
    const std::string file = input.substr(input.find_last_of("/\\") + 1);
    os << "// Generated by velmora_boundary_gen from " << file << ". Do not edit.\n"
       << "#include \"data/map/boundary_table.h\"\n\n#include <iterator>\n\n"
       << "const boundary::TableSource &boundary::" << function << "()\n{\n"
       << "    static constexpr RecordSource records[] = {\n";
    for (const Record &r : table.records)
        os << "        {" << r.id << ", " << literal(r.code) << ", " << literal(r.name) << ", " << literal(r.type)
           << ", " << literal(r.parentId) << ", " << literal(r.parent) << ", "
           << (r.multiPolygon ? "true" : "false") << ", " << r.polygonCount << "},\n";
    os << "    };\n";
    auto count = [](unsigned v) { return std::to_string(v); };
    writeArray(os, "unsigned", "ringsPerPolygon", table.ringsPerPolygon, count, 24);
    writeArray(os, "unsigned", "positionsPerRing", table.positionsPerRing, count, 24);
    writeArray(os, "double", "coordinates", table.coordinates, number, 6);
    os << "    static constexpr TableSource source{records, std::size(records), ringsPerPolygon,\n"
       << "                                        std::size(ringsPerPolygon), positionsPerRing,\n"
       << "                                        std::size(positionsPerRing), coordinates, std::size(coordinates)};\n"
       << "    return source;\n}\n";
    return os.str();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: velmora_boundary_gen INPUT.json OUTPUT.cpp FUNCTION TYPE_WORD\n");
        return 2;
    }
    const std::string input = argv[1], output = argv[2], function = argv[3], typeWord = argv[4];
    try {
        std::ifstream in(input, std::ios::binary);
        if (!in)
            throw DataError("cannot be read (set VELMORA_BOUNDARY_DIR to the boundary data folder)");
        Json doc;
        try {
            doc = Json::parse(in);
        } catch (const Json::parse_error &e) {
            throw DataError(std::string("is not valid JSON: ") + e.what());
        }
        const std::string source = writeSource(readTable(doc, typeWord), function, input);
        const std::string temporary = output + ".part";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << source;
            if (!out.flush())
                throw DataError("cannot write " + output);
        }
        if (std::rename(temporary.c_str(), output.c_str()) != 0)
            throw DataError("cannot write " + output);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmora_boundary_gen: %s: %s\n", input.c_str(), e.what());
        return 1;
    }
    return 0;
}
