// ctest-label: subsystem-21
// The skinned component delegate: the skin file is the type id's in the style folder, the
// component gets its path and the document's size, the skin is its one last child also after a
// second installation and none after uninstalling, a missing or unreadable file leaves nothing,
// a type id that is no plain name reaches no file, the menu holds the title and "remove", the
// tooltip is the class's help unless one is set, and a file is read and its document built once
// for many components, each of which changes a copy of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gui/components/GwlIO.h"
#include "gui/components/GwlMenuLabel.h"
#include "gui/components/HelpTexts.h"
#include "gui/components/ui/GwlSvgComponentUI.h"
#include "gui/components/ui/GwlSvgSkinCache.h"
#include "gui/testing/SkinRig.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/svg/Image.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace SvgComponentUITest {

using gwl::gui::components::GwlConcreteIO;
using gwl::gui::components::GwlMenuLabel;
using gwl::gui::components::ui::GwlSvgComponentUI;
using gwl::gui::components::ui::GwlSvgSkinCache;
using gwl::gui::testkit::SkinRig;
using tarsel::glint::Dimension;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::MenuItem;
using tarsel::glint::components::SvgComponent;
namespace ioTypes = gwl::gui::components::ioTypes;

// The 64 by 48 of the root element is the size the first test expects back from the document, the
// skin component and the exit.
const char* const plainSkin =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48"><rect width="64" height="48"/></svg>)";

// The delegate is given its own shared pointer before it is handed out, so no test installs one
// that has not been through setSelf.
std::shared_ptr<GwlSvgComponentUI> makeDelegate() {
    auto made = std::make_shared<GwlSvgComponentUI>();
    made->setSelf(made);
    return made;
}

std::string pathOf(const std::shared_ptr<AComponent>& component) {
    std::string path = "<none>";
    tarsel::com::getValue(component->getClientProperty(GwlSvgComponentUI::SVG_PATH_PROPERTY), path);
    return path;
}

// Counts direct children only, and only those that cast to SvgComponent, so whatever other
// children the exit has do not disturb the expected 0 or 1.
std::size_t skinsIn(const std::shared_ptr<GwlConcreteIO<ioTypes::Exit>>& exit) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < exit->getComponentCount(); ++i)
        if (std::dynamic_pointer_cast<SvgComponent>(exit->getComponent(i))) ++found;
    return found;
}

// Each test gets a fresh rig with no skins in it and writes the files it needs. The skin cache is
// a single shared instance that outlives the rig, so tests compare its counters as differences.
class SvgComponentRig : public ::testing::Test {
protected:
    SkinRig skins{SkinRig::Skins::None};
    std::shared_ptr<GwlConcreteIO<ioTypes::Exit>> exit = GwlConcreteIO<ioTypes::Exit>::create();
};

TEST_F(SvgComponentRig, TheExitIsSkinnedByItsFileInTheStyleFolderAndSizedToIt) {
    skins.writeSkin("gwl.gui.io.Exit", plainSkin);
    const auto ui = makeDelegate();
    ui->installUI(exit);

    // The path is spelled out here instead of being taken from skinPath, so the check does not
    // depend on the function that builds it.
    const std::string expected = (skins.view.folder() / "styles" / "default" / "gwl.gui.io.Exit.svg").string();
    EXPECT_EQ(pathOf(exit), expected);
    ASSERT_TRUE(ui->getImageComponent());
    EXPECT_EQ(ui->getImageComponent()->getSvgSize(), Dimension(64, 48));
    EXPECT_EQ(exit->getSize(), Dimension(64, 48));
    EXPECT_EQ(ui->getImageComponent()->getSize(), Dimension(64, 48));
    // The count is unsigned: with no children, count - 1 in the next check would wrap around,
    // hence an assertion that stops the test.
    ASSERT_GT(exit->getComponentCount(), 0u);
    EXPECT_EQ(exit->getComponent(exit->getComponentCount() - 1), ui->getImageComponent());
    // The property is read as a weak pointer to AComponent. If nothing was stored, lock() gives
    // null and the comparison fails, since the delegate's own skin was asserted to exist.
    std::weak_ptr<AComponent> stored;
    tarsel::com::getValue(exit->getClientProperty(GwlSvgComponentUI::IMAGE_COMPONENT_PROPERTY), stored);
    EXPECT_EQ(stored.lock(), ui->getImageComponent());
}

TEST_F(SvgComponentRig, ASecondInstallationLeavesOneSkinAndUninstallingNone) {
    skins.writeSkin("gwl.gui.io.Exit", plainSkin);
    const auto first = makeDelegate();
    first->installUI(exit);
    // The first delegate is neither uninstalled nor released, so the second installation has to
    // deal with a skin it did not add itself.
    const auto second = makeDelegate();
    second->installUI(exit);
    EXPECT_EQ(skinsIn(exit), 1u);
    // A count of one would also hold if the old skin had stayed, so the remaining child is
    // compared with the second delegate's.
    EXPECT_EQ(exit->getComponent(exit->getComponentCount() - 1), second->getImageComponent());

    second->uninstallUI(exit);
    EXPECT_EQ(skinsIn(exit), 0u);
    // The delegate lives on with its skin and the path stays.
    EXPECT_TRUE(second->getImageComponent());
    EXPECT_NE(pathOf(exit), "<none>");
}

TEST_F(SvgComponentRig, AMissingOrUnreadableSkinThrowsAndLeavesNothing) {
    // The order matters: the empty text stands for a missing file and writes nothing, so it must
    // run before the pass that leaves a truncated file in the same folder.
    for (const char* text : {"", "<svg width='10'"}) {
        SCOPED_TRACE(text);
        // A new component for each pass, so nothing left from the first can show up in the second.
        auto pin = GwlConcreteIO<ioTypes::Exit>::create();
        if (*text) skins.writeSkin("gwl.gui.io.Exit", text);
        const auto ui = makeDelegate();
        EXPECT_ANY_THROW(ui->installUI(pin));
        std::size_t children = 0;
        for (std::size_t i = 0; i < pin->getComponentCount(); ++i)
            if (std::dynamic_pointer_cast<SvgComponent>(pin->getComponent(i))) ++children;
        EXPECT_EQ(children, 0u);
        EXPECT_FALSE(pin->getClientProperty(GwlSvgComponentUI::IMAGE_COMPONENT_PROPERTY));
        // The path names the file that was looked for.
        EXPECT_NE(pathOf(pin).find("gwl.gui.io.Exit.svg"), std::string::npos);
    }
}

TEST_F(SvgComponentRig, OnlyAPlainTypeIdNamesASkinFile) {
    // A skin outside the style folder that a crafted type id would reach.
    skins.writeSkin("gwl.gui.io.Exit", plainSkin);
    // The file lies one level above the default style folder, where "../escape" plus ".svg" would
    // lead. The temporary stream closes at the end of the statement, so the content is on disk
    // before the first installation.
    std::ofstream(skins.view.folder() / "styles" / "escape.svg") << plainSkin;
    // The explicit length 17 keeps the null character and the x after the 15 characters of the
    // real id. Without it the string would end at the null and be the valid id, whose skin exists.
    const std::vector<std::string> refused = {
        "", ".", "..", "../escape", "/tmp/escape", "a\\b", std::string("gwl.gui.io.Exit\0x", 17)};
    for (const std::string& id : refused) {
        SCOPED_TRACE(id);
        auto pin = GwlConcreteIO<ioTypes::Exit>::create();
        pin->setTypeId(id);
        const auto ui = makeDelegate();
        EXPECT_THROW(ui->installUI(pin), std::runtime_error);
        EXPECT_FALSE(ui->getImageComponent());
        // Unlike a missing file, whose path is still recorded, a refused id must leave no path
        // behind.
        EXPECT_EQ(pathOf(pin), "<none>");
    }
    // Leading dots alone do not make an id bad: only the whole names "." and ".." are among the
    // refused ones above.
    EXPECT_EQ(GwlSvgComponentUI::skinPath("/s", "..hidden.name"), "/s/..hidden.name.svg");
}

TEST_F(SvgComponentRig, TheMenuHoldsTheTitleThenRemoveAndTheTooltipIsTheClassHelp) {
    skins.writeSkin("gwl.gui.io.Exit", plainSkin);
    // The name is set before the installation, and the menu's first entry is expected to carry it.
    exit->setName("the exit");
    makeDelegate()->installUI(exit);
    const auto menu = exit->getComponentPopupMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->getComponentCount(), 2u);
    const auto title = std::dynamic_pointer_cast<GwlMenuLabel>(menu->getComponent(0));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->getText(), "the exit");
    const auto remove = std::dynamic_pointer_cast<MenuItem>(menu->getComponent(1));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->getText(), "remove");
    // Applied to a reference to a polymorphic class, typeid yields the type of the object itself,
    // so the help is looked up for the concrete exit and not for AComponent.
    const AComponent& shown = *exit;
    EXPECT_EQ(exit->getTooltipText(), gwl::gui::components::getComponentHelpText(typeid(shown)));

    auto told = GwlConcreteIO<ioTypes::Exit>::create();
    // Set before the installation, which must then keep it instead of putting the class help in
    // its place.
    told->setTooltipText("mine");
    makeDelegate()->installUI(told);
    EXPECT_EQ(told->getTooltipText(), "mine");
}

TEST_F(SvgComponentRig, AFileIsReadOnceForManyComponentsEachWithItsOwnDocument) {
    skins.writeSkin("gwl.gui.io.Exit", plainSkin);
    const std::size_t before = GwlSvgSkinCache::instance().reads();
    // Holding the delegates keeps their skins reachable after the components of the loop are gone;
    // the comparison of two documents below needs them.
    std::vector<std::shared_ptr<GwlSvgComponentUI>> delegates;
    for (int i = 0; i < 5; ++i) {
        auto pin = GwlConcreteIO<ioTypes::Exit>::create();
        delegates.push_back(makeDelegate());
        delegates.back()->installUI(pin);
    }
    EXPECT_EQ(GwlSvgSkinCache::instance().reads() - before, 1u);
    EXPECT_NE(delegates[0]->getImageComponent()->getSvgObject(), delegates[1]->getImageComponent()->getSvgObject());

    // A changed file is read again.
    skins.writeSkin(
        "gwl.gui.io.Exit",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="30"><rect width="20" height="30"/></svg>)");
    // Both versions of the file have the same number of characters, so its length alone could not
    // reveal the change. The new size, 20 by 30, shows that the new content was used.
    auto pin = GwlConcreteIO<ioTypes::Exit>::create();
    makeDelegate()->installUI(pin);
    EXPECT_EQ(pin->getSize(), Dimension(20, 30));
    // Two reads in all: one for the first five installations and one for the changed file.
    EXPECT_EQ(GwlSvgSkinCache::instance().reads() - before, 2u);
}

TEST_F(SvgComponentRig, ADocumentIsBuiltOnceAndEveryComponentChangesItsOwnCopy) {
    skins.writeSkin("gwl.gui.io.Exit", R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20">
      <rect id="face" class="glint" x="2" y="3" width="20" height="10" style="fill:#ff0000"/></svg>)");
    GwlSvgSkinCache& cache = GwlSvgSkinCache::instance();
    const std::size_t built = cache.builds();
    std::vector<std::shared_ptr<SvgComponent>> skinsShown;
    for (int i = 0; i < 4; ++i) {
        auto pin = GwlConcreteIO<ioTypes::Exit>::create();
        auto delegate = makeDelegate();
        delegate->installUI(pin);
        // The skin is kept beyond its component and its delegate, both of which go at the end of
        // the pass.
        skinsShown.push_back(delegate->getImageComponent());
    }
    EXPECT_EQ(cache.builds() - built, 1u);
    // Every copy is laid out and finds its own elements.
    for (const auto& skin : skinsShown) {
        const auto face = skin->getDummyById("#face");
        ASSERT_TRUE(face);
        // The expected bounds are the rect grown by half a unit on every side: x 2 - 0.5 = 1.5, y
        // 3 - 0.5 = 2.5, width 20 + 1 = 21, height 10 + 1 = 11.
        EXPECT_EQ(face->getBounds(), tarsel::glint::Rectangle(1.5, 2.5, 21, 11));
    }
    // This is a copy of the style, so the new colour reaches the element only through setStyle.
    auto style = skinsShown[0]->getDummyById("#face")->getStyle();
    style.setFillColor(tarsel::glint::ColorRGBA(0, 0, 1, 1));
    skinsShown[0]->getDummyById("#face")->setStyle(style);
    // Shows that the change took effect; without it the red expected of the other copies would
    // prove nothing.
    EXPECT_EQ(skinsShown[0]->getDummyById("#face")->getBackgroundColor(), tarsel::glint::ColorRGBA(0, 0, 1, 1));
    for (std::size_t i = 1; i < skinsShown.size(); ++i)
        EXPECT_EQ(skinsShown[i]->getDummyById("#face")->getBackgroundColor(), tarsel::glint::ColorRGBA(1, 0, 0, 1));
    // A component installed after the change must still be red, so the change did not reach the
    // document from which later copies are made.
    auto later = GwlConcreteIO<ioTypes::Exit>::create();
    auto delegate = makeDelegate();
    delegate->installUI(later);
    EXPECT_EQ(delegate->getImageComponent()->getDummyById("#face")->getBackgroundColor(),
              tarsel::glint::ColorRGBA(1, 0, 0, 1));

    // A document that cannot be read is tried again at every installation, and nothing is kept.
    skins.writeSkin("gwl.gui.io.Exit", "<svg");
    // Two passes, because a failure remembered from the first could make the second behave
    // differently.
    for (int i = 0; i < 2; ++i) {
        auto pin = GwlConcreteIO<ioTypes::Exit>::create();
        EXPECT_ANY_THROW(makeDelegate()->installUI(pin));
        EXPECT_EQ(skinsIn(pin), 0u);
    }
    // Still the one build from the start: neither the later component nor the two failed attempts
    // added to the count.
    EXPECT_EQ(cache.builds() - built, 1u);
}

TEST_F(SvgComponentRig, DocumentsAreCopiedOnSeveralThreadsAtOnce) {
    // Delegates are installed on the GUI thread and on script threads: copies of one document,
    // made at the same time, are whole and each its own.
    skins.writeSkin("gwl.gui.io.Exit", R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20">
      <g id="all" class="glint"><rect id="face" x="2" y="3" width="20" height="10" style="fill:#ff0000"/>
      <text id="label" x="3" y="15" style="font-size:8px">ab</text></g></svg>)");
    GwlSvgSkinCache& cache = GwlSvgSkinCache::instance();
    const std::string path = (skins.styleFolder() / "gwl.gui.io.Exit.svg").string();
    // This first call has the document built before any thread starts, so the count taken next
    // must stay unchanged while the threads make their copies.
    const std::string expected = cache.document(path)->getSceneGraph()->toString();
    const std::size_t built = cache.builds();
    constexpr int threads = 4, copies = 25;
    // The outer vector has its full size from the start and each thread appends only to its own
    // list, so no lock is needed here.
    std::vector<std::vector<std::shared_ptr<tarsel::glint::svg::Image>>> made(threads);
    {
        // The inner block ends the life of the jthreads, whose destructors join. The lists are
        // read only after that.
        std::vector<std::jthread> workers;
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t]() {
                for (int i = 0; i < copies; ++i) made[t].push_back(cache.document(path));
            });
    }
    EXPECT_EQ(cache.builds(), built);
    // Addresses can stand for identity because the lists keep all images alive, so no address is
    // used twice. 4 threads with 25 copies each must give 100 different graphs.
    std::set<const void*> graphs;
    for (const auto& list : made) {
        ASSERT_EQ(list.size(), std::size_t(copies));
        for (const auto& image : list) {
            EXPECT_EQ(image->getSceneGraph()->toString(), expected);
            graphs.insert(image->getSceneGraph().get());
        }
    }
    EXPECT_EQ(graphs.size(), std::size_t(threads * copies));
}

// A bare SvgComponent is passed over quietly: no exception, unlike a refused type id, and no skin.
TEST_F(SvgComponentRig, ANonCircuitComponentGetsNoSkin) {
    auto plain = SvgComponent::create();
    const auto ui = makeDelegate();
    EXPECT_NO_THROW(ui->installUI(plain));
    EXPECT_FALSE(ui->getImageComponent());
}

}  // namespace SvgComponentUITest
