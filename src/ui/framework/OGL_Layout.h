#pragma once

#include "core/Logging.h"
#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <memory>

// The editor's master layout: background, resize grip, drag-and-drop container, periodic and
// foreground repaints, and rendering through OpenGL where the setting and the driver allow.
// Message thread, except the OpenGLRenderer callbacks and the driver check (OpenGL thread).
namespace vexa
{
// Creates the context, checks the driver on the OpenGL thread and removes the context again on
// the message thread when the driver falls short.
class OGLConfigurator
{
public:
    // What the driver reports; a seam so that the unsupported path can be tested.
    struct DriverInfo
    {
        int major = 0;
        int minor = 0;
        bool has_vertex_arrays = false;
        juce::String vendor, renderer, version, shading;
    };

    explicit OGLConfigurator (const Logging& logging);
    virtual ~OGLConfigurator();

    virtual void attach (juce::Component& component);
    // OpenGL thread: the driver check; true when the driver is supported.
    bool check_driver (const DriverInfo& info);
    static DriverInfo read_driver_info();

    int status = 0;  // 0 unknown, 1 supported, 2 removed as unsupported
    std::unique_ptr<juce::OpenGLContext> context;
    std::atomic<bool> removed { false };
    bool logged = false;
    Logging logging;

    struct DetachContextMessage : juce::MessageManager::MessageBase
    {
        explicit DetachContextMessage (OGLConfigurator* c) : configurator (c) {}
        void messageCallback() override;
        juce::WeakReference<OGLConfigurator> configurator;
    };

    JUCE_DECLARE_WEAK_REFERENCEABLE (OGLConfigurator)
};

class OGL_Layout : public juce::Component,
                   public Layoutable,
                   public juce::OpenGLRenderer,
                   public Logging,
                   public juce::DragAndDropContainer,
                   public juce::Timer
{
public:
    OGL_Layout (PluginUi* editor, const Logging& logging, bool open_gl_disabled, const LayoutGeometry& geometry);
    ~OGL_Layout() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override {}
    void timerCallback() override;

    bool is_open_gl_in_use() const { return driver_supported.load() && ! open_gl_disabled; }

    // Whether the foreground window is this process's (or there is none).
    static inline std::function<bool()> foreground_state = [] { return juce::Process::isForegroundProcess(); };

    std::function<void (juce::Graphics&, OGL_Layout&)> background_painter;
    bool open_gl_disabled = true;
    std::atomic<bool> driver_supported { false };
    bool host_in_foreground = false;
    int repaint_countdown = -1;
    int timer_period = 100;
    int repaint_period = 2000;
    NamedColour back_clr { "panel_back_clr" };
    NamedColour grip_light_clr { "resize_grab_light" };
    NamedColour grip_dark_clr { "resize_grab_dark" };
    // The back colour resolved on the message thread, for the OpenGL thread's clear.
    std::atomic<uint32_t> back_argb { 0xff000000u };
    float corner_size = 0.02f;
    OGLConfigurator configurator;
};
}
