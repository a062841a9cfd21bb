#include "HostedEffect.h"
#include "HostedModule.h"
#include "HostRunLoop.h"
#include "HostWindow.h"
#include "PlugFrame.h"
#include "TestSignals.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Steinberg;
using namespace std::chrono_literals;
using QuillonHost::AudioSignal;

namespace
{
    bool isMapped (const std::string& library)
    {
        const auto path = std::filesystem::canonical (library).string();
        std::ifstream maps ("/proc/self/maps");

        for (std::string line; std::getline (maps, line);)
            if (line.size() >= path.size() && line.compare (line.size() - path.size(), path.size(), path) == 0)
                return true;

        return false;
    }

    AudioSignal processOneBlock (VST3::Hosting::Module& module)
    {
        constexpr double sampleRate = 48000.0;
        constexpr int blockSize = 2048;

        QuillonHost::HostedEffect effect { *module.getFactory().get() };
        effect.activate (sampleRate, blockSize);
        return effect.process (QuillonHost::testProgramme (sampleRate, blockSize), blockSize);
    }

    void showEditor (VST3::Hosting::Module& module, const QuillonHost::HostDisplay& display)
    {
        QuillonHost::HostedEffect effect { *module.getFactory().get() };
        IPtr<QuillonHost::HostRunLoop> runLoop = owned (new QuillonHost::HostRunLoop());
        QuillonHost::PlugFrame frame { *runLoop };

        auto view = owned (effect.controller().createView (Vst::ViewType::kEditor));
        ASSERT_NE (view, nullptr);

        QuillonHost::HostWindow window (display.get(), 800, 500);
        ASSERT_EQ (view->setFrame (&frame), kResultOk);
        ASSERT_EQ (view->attached (reinterpret_cast<void*> (window.id()), kPlatformTypeX11EmbedWindowID), kResultOk);
        runLoop->pump (300ms);
        EXPECT_GE (window.numChildren(), 1u) << "the editor did not embed a window";

        view->removed();
        view->setFrame (nullptr);
    }
}

// A host that scans plug-ins loads and unloads each module, and loads it again later to use it.
TEST (HostModuleReload, UnloadsCompletelyAndWorksWhenLoadedAgain)
{
    const auto library = QuillonHost::libraryPath();
    ASSERT_FALSE (isMapped (library)) << "an earlier test of this process still holds the module";

    auto module = QuillonHost::loadModule();
    ASSERT_TRUE (isMapped (library));
    const auto firstOutput = processOneBlock (*module);

    module.reset();
    EXPECT_FALSE (isMapped (library)) << "the module stays mapped after the host's dlclose";

    module = QuillonHost::loadModule();
    const auto secondOutput = processOneBlock (*module);

    EXPECT_GT (QuillonHost::rms (secondOutput[0], 0, secondOutput[0].size()), 0.01);
    EXPECT_EQ (secondOutput, firstOutput);
}

// Once the editor has drawn text, the module stays mapped after dlclose for as long as the thread
// that drew it lives: JUCE's text analysis keeps a thread_local cache (juce::Unicode), and glibc
// keeps a library whose thread_local destructors are still due. What a host sees is that the
// module loads again and works, on top of the static state that its first session left.
TEST (HostModuleReload, WorksWhenLoadedAgainAfterItsEditorWasShown)
{
    const QuillonHost::HostDisplay display;
    ASSERT_NE (display.get(), nullptr) << "editor views need an X display (run under xvfb-run)";

    auto module = QuillonHost::loadModule();
    const auto firstOutput = processOneBlock (*module);
    showEditor (*module, display);

    module.reset();
    module = QuillonHost::loadModule();

    EXPECT_EQ (processOneBlock (*module), firstOutput);
    showEditor (*module, display);
}
