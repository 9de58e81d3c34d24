/*
 * Checks how installed applications are ordered and written as JSON, and when ApplicationCatalog
 * answers from memory instead of asking its source. The catalogue tests share one fake entry
 * source with the catalogue: a test changes the fake, asks the catalogue, and then compares the
 * fake's read and render counts to tell a remembered answer from a fresh one. Entries and icons
 * are remembered separately, so each has its own invalidation and its own counter.
 */
#include "platform/application_catalog.h"

#include "support/fake_application_services.h"

#include <gtest/gtest.h>

#include <memory>

namespace vortixa::platform {
namespace {

using Source = InstalledApplication::Source;
using testing::catalog_entry;

std::vector<std::string> paths_of(const std::vector<InstalledApplication>& applications) {
    std::vector<std::string> paths;
    for (const auto& application : applications)
        paths.push_back(application.path);
    return paths;
}

// "Note" precedes "Notes" because it is a prefix of it. "notes" and "Notes" are equal once
// lower-cased, so the path decides and notes-a comes before notes-b. The two system alphas tie the
// same way, and "-" sorts before "." in their paths.
TEST(InstalledApplication, SortsUserEntriesFirstThenByLowerCasedNameThenByPath) {
    std::vector<CatalogEntry> entries = {
        catalog_entry("Zed", "/s/zed.desktop"),
        catalog_entry("Alpha", "/s/alpha.desktop"),
        catalog_entry("notes", "/u/notes-b.desktop", Source::User),
        catalog_entry("Notes", "/u/notes-a.desktop", Source::User),
        catalog_entry("Note", "/u/note.desktop", Source::User),
        catalog_entry("alpha", "/s/alpha-2.desktop"),
        catalog_entry("Écran", "/s/ecran.desktop"),  // non-ASCII sorts after ASCII, byte by byte
        catalog_entry("beta", "/s/beta.desktop"),
    };
    sort_catalog(entries);
    std::vector<std::string> paths;
    for (const auto& entry : entries)
        paths.push_back(entry.application.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/u/note.desktop", "/u/notes-a.desktop", "/u/notes-b.desktop",
                                               "/s/alpha-2.desktop", "/s/alpha.desktop", "/s/beta.desktop",
                                               "/s/zed.desktop", "/s/ecran.desktop"}));
}

TEST(InstalledApplication, JsonHasThePagesKeysInOrder) {
    InstalledApplication application{
        "Files", {"org.gnome.Nautilus"}, "/usr/share/applications/files.desktop", Source::System, std::nullopt};
    EXPECT_EQ(to_json(application).dump(),
              R"({"name":"Files","aliases":["org.gnome.Nautilus"],"path":"/usr/share/applications/files.desktop",)"
              R"("source":"system","iconDataUrl":null})");
    // The same record with the other source, no aliases and an icon: an empty alias list must stay
    // an array rather than become null.
    application.source = Source::User;
    application.aliases.clear();
    application.icon_data_url = "data:image/png;base64,AA==";
    const auto json = to_json(std::vector{application});
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["source"], "user");
    EXPECT_EQ(json[0]["aliases"], json::Json::array());
    EXPECT_EQ(json[0]["iconDataUrl"], "data:image/png;base64,AA==");
}

class ApplicationCatalogTest : public ::testing::Test {
protected:
    // Declared before the catalogue because members are initialised in declaration order and the
    // catalogue is built from this pointer. The test keeps its own share so it can change the fake
    // behind the catalogue's back.
    std::shared_ptr<testing::FakeDesktopEntries> entries = std::make_shared<testing::FakeDesktopEntries>();
    ApplicationCatalog catalog{entries};
};

TEST_F(ApplicationCatalogTest, ReadsTheEntriesOnceUntilTheyChange) {
    entries->set_entries(
        {catalog_entry("Terminal", "/s/terminal.desktop"), catalog_entry("Files", "/s/files.desktop")});
    EXPECT_EQ(paths_of(catalog.list()), (std::vector<std::string>{"/s/files.desktop", "/s/terminal.desktop"}));
    // Changing the source alone does not reach the catalogue; the old list stands until
    // invalidate() is called.
    entries->set_entries({catalog_entry("Editor", "/s/editor.desktop")});
    EXPECT_EQ(paths_of(catalog.list()), (std::vector<std::string>{"/s/files.desktop", "/s/terminal.desktop"}));
    EXPECT_EQ(entries->reads(), 1);

    catalog.invalidate();
    EXPECT_EQ(paths_of(catalog.list()), (std::vector<std::string>{"/s/editor.desktop"}));
    EXPECT_EQ(entries->reads(), 2);
}

TEST_F(ApplicationCatalogTest, AChangeDuringARead_IsReadAgainByTheNextCall) {
    entries->set_entries({catalog_entry("Files", "/s/files.desktop")});
    // Runs inside the first read. The hook removes itself first, otherwise the second read would
    // invalidate again and no result would ever be kept.
    entries->set_during_read([&] {
        // The desktop announces a new entry while the catalogue is still reading the old ones.
        entries->set_during_read(nullptr);
        catalog.invalidate();
        entries->set_entries({catalog_entry("Files", "/s/files.desktop"), catalog_entry("New", "/s/new.desktop")});
    });
    EXPECT_EQ(catalog.list().size(), 2u) << "the read in progress answers what it read";
    // Both calls list two entries, so the size cannot show whether the first result was kept; the
    // read count of 2 does. The third call leaves it at 2, so the undisturbed second read is kept.
    EXPECT_EQ(catalog.list().size(), 2u);
    EXPECT_EQ(entries->reads(), 2) << "its result was not kept";
    EXPECT_EQ(catalog.list().size(), 2u);
    EXPECT_EQ(entries->reads(), 2);
}

TEST_F(ApplicationCatalogTest, IconsAreRenderedOncePerPathAndJoinTheList) {
    entries->set_entries({catalog_entry("Files", "/s/files.desktop"), catalog_entry("Bare", "/s/bare.desktop")});
    entries->set_icon("/s/files.desktop", "data:image/png;base64,Rg==");
    // "Bare" sorts before "Files", so index 1 is Files. Listing alone does not render icons; they
    // appear only after icon_data_url() was asked for that path.
    EXPECT_FALSE(catalog.list()[1].icon_data_url) << "not rendered yet";

    // Two rounds over three paths make six lookups but three renders. The PDF is not a catalogue
    // entry, yet its missing icon is remembered like the others.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(catalog.icon_data_url("/s/files.desktop"), "data:image/png;base64,Rg==");
        EXPECT_EQ(catalog.icon_data_url("/s/bare.desktop"), std::nullopt);
        EXPECT_EQ(catalog.icon_data_url("/home/me/report.pdf"), std::nullopt);
    }
    EXPECT_EQ(entries->renders(), 3) << "a missing icon is remembered too";
    auto listed = catalog.list();
    EXPECT_EQ(listed[0].name, "Bare");
    EXPECT_EQ(listed[0].icon_data_url, std::nullopt);
    EXPECT_EQ(listed[1].icon_data_url, "data:image/png;base64,Rg==");

    // A new icon theme renders again, without reading the entries again.
    entries->set_icon("/s/files.desktop", "data:image/png;base64,Rw==");
    catalog.invalidate_icons();
    EXPECT_EQ(catalog.list()[1].icon_data_url, std::nullopt);
    EXPECT_EQ(catalog.icon_data_url("/s/files.desktop"), "data:image/png;base64,Rw==");
    // Still the single read from the first list() call, although the icons have been dropped and
    // rendered again since.
    EXPECT_EQ(entries->reads(), 1);

    catalog.invalidate();
    EXPECT_EQ(catalog.list()[1].icon_data_url, std::nullopt) << "changed entries may have changed icons";
}

}  // namespace
}  // namespace vortixa::platform
