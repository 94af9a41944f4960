// The build step that compiles a boundary data file into the program: bad data
// must stop the build with the record and the fault named.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char *const generator = VELMORA_BUILD_DIR "/tools/boundary_gen/velmora_boundary_gen";

struct GenResult {
    int exitCode;
    QString error;
    QString output;
};

GenResult generate(const QByteArray &json, const char *typeWord = "upazila", bool writeInput = true)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("table.json"), out = dir.filePath("table_source.cpp");
    if (writeInput) {
        QFile f(in);
        f.open(QIODevice::WriteOnly);
        f.write(json);
    }
    QProcess p;
    p.start(QString::fromUtf8(generator), {in, out, "upazilaSource", typeWord});
    p.waitForFinished(10000);
    QFile result(out);
    result.open(QIODevice::ReadOnly);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError()), QString::fromUtf8(result.readAll())};
}

QByteArray table(const QByteArray &geometry, const QByteArray &keys = {})
{
    const QByteArray fields = keys.isEmpty() ? R"("id": 0, "code": "BD302640", "name": "Kotwali", "type": "upazila",
        "parentId": "BD3026", "parent": "Dhaka")"
                                             : keys;
    return "[{" + fields + ", \"geometry\": " + geometry + "}]";
}

const QByteArray triangle = R"({"type": "Polygon", "coordinates": [[[90.41152922200007, 23.713517876000026],
    [90.41186598300004, 23.703543543000023], [90.40204430800009, 23.70968369800005],
    [90.41152922200007, 23.713517876000026]]]})";

} // namespace

TEST(BoundaryGen, WritesTheRecordsAndExactCoordinates)
{
    const GenResult run = generate(table(triangle));
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    EXPECT_TRUE(run.output.contains(R"({0, "BD302640", "Kotwali", "upazila", "BD3026", "Dhaka", false, 1})"));
    // The shortest text that reads back as the same double.
    EXPECT_TRUE(run.output.contains("90.41152922200007, 23.713517876000026"));
    EXPECT_TRUE(run.output.contains("boundary::upazilaSource()"));
}

TEST(BoundaryGen, EscapesTextsIntoValidLiterals)
{
    const GenResult run = generate(table(triangle, R"("id": 0, "code": "BD\"1", "name": "Cox's \\ Bazar ঢাকা", "type": "upazila",
        "parentId": "??=", "parent": "")"));
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    EXPECT_TRUE(run.output.contains(R"("BD\"1", "Cox's \\ Bazar \340\246\242\340\246\276\340\246\225\340\246\276")"))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(R"("\077\077=")"));
}

TEST(BoundaryGen, RefusesMalformedData)
{
    const QByteArray keys = R"("id": 0, "code": "BD1", "name": "Paba", "type": "upazila", "parentId": "BD", "parent": "Rajshahi")";
    struct Case {
        const char *label;
        QByteArray json;
        const char *message;
    };
    const std::vector<Case> cases{
        {"not JSON", "[{", "not valid JSON"},
        {"not a list", "{}", "non-empty list of boundary records"},
        {"empty list", "[]", "non-empty list of boundary records"},
        {"keys out of order",
         R"([{"code": "BD1", "id": 0, "name": "Paba", "type": "upazila", "parentId": "BD", "parent": "R", "geometry": {}}])",
         "record 0: key 0 is \"code\", expected \"id\""},
        {"a key missing", table(triangle, R"("id": 0, "code": "BD1", "name": "Paba", "type": "upazila", "parentId": "BD")"),
         "record 0: must be a map of exactly the keys"},
        {"id a text", table(triangle, R"("id": "0", "code": "BD1", "name": "Paba", "type": "upazila", "parentId": "BD", "parent": "R")"),
         "\"id\" must be an integer"},
        {"wrong table", table(triangle, R"("id": 0, "code": "BD1", "name": "Paba", "type": "district", "parentId": "BD", "parent": "R")"),
         "\"type\" is \"district\", expected \"upazila\""},
        {"Point", table(R"({"type": "Point", "coordinates": [90.0, 23.0]})", keys),
         "record 0 (Paba): geometry type must be"},
        {"geometry keys reversed", table(R"({"coordinates": [], "type": "Polygon"})", keys), "exactly \"type\" and \"coordinates\""},
        {"ring not closed", table(R"({"type": "Polygon", "coordinates": [[[90.0,23.0],[91.0,23.0],[91.0,24.0],[90.0,23.5]]]})", keys),
         "polygon 0, ring 0 is not closed"},
        {"ring too short", table(R"({"type": "Polygon", "coordinates": [[[90.0,23.0],[91.0,23.0],[90.0,23.0]]]})", keys),
         "has 3 positions"},
        {"three numbers", table(R"({"type": "Polygon", "coordinates": [[[90.0,23.0],[91.0,23.0,1.0],[91.0,24.0],[90.0,23.0]]]})", keys),
         "ring 0, position 1: must be [longitude, latitude]"},
        {"text coordinate", table(R"({"type": "Polygon", "coordinates": [[[90.0,23.0],[91.0,"23"],[91.0,24.0],[90.0,23.0]]]})", keys),
         "position 1"},
        {"empty MultiPolygon", table(R"({"type": "MultiPolygon", "coordinates": []})", keys), "non-empty list of polygons"},
        {"second polygon broken",
         table(R"({"type": "MultiPolygon", "coordinates": [[[[90.0,23.0],[91.0,23.0],[91.0,24.0],[90.0,23.0]]], [[[90.0,23.0]]]]})", keys),
         "polygon 1, ring 0 has 1 positions"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const GenResult run = generate(c.json);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.error.contains(QLatin1String(c.message))) << run.error.toStdString();
        EXPECT_TRUE(run.output.isEmpty()) << "nothing written";
    }
}

TEST(BoundaryGen, NamesAMissingFile)
{
    const GenResult run = generate({}, "upazila", false);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.error.contains("cannot be read")) << run.error.toStdString();
    EXPECT_TRUE(run.error.contains("VELMORA_BOUNDARY_DIR"));
}
