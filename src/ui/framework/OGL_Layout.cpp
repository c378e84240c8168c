/*
 * Attaches an OpenGL 3.2 context to the master layout and checks the driver once the context
 * exists. If the card reports a major version below 3 or has no vertex arrays, it posts a message
 * that removes the context on the message thread. OGLConfigurator owns the context and the status
 * flags that both threads read. OGL_Layout is the context's renderer: it clears to a back colour
 * that paint copies into an atomic, so the OpenGL thread never reads a NamedColour. It also draws
 * the background and the resize grip, and its timer repaints on return to the foreground and
 * periodically.
 */
#include "ui/framework/OGL_Layout.h"

#include "core/PluginLog.h"
#include "ui/framework/PaintBackground.h"

#include <mutex>

namespace vexa
{
namespace
{
std::once_flag driver_report_once;

// Logs the driver strings only on the first call in the process, whichever configurator makes it;
// later calls log nothing, even with other info.
void report_driver_once (const OGLConfigurator::DriverInfo& info)
{
    std::call_once (driver_report_once, [&info]
    {
        log_static ("OpenGL/GPU: Vendor:  " + info.vendor);
        log_static ("OpenGL/GPU: Render:  " + info.renderer);
        log_static ("OpenGL/GPU: Version: " + info.version + " (" + juce::String (info.major) + "." + juce::String (info.minor) + ")");
        log_static ("OpenGL/GPU: Shader:  " + info.shading);
    });
}

// A null result from glGetString becomes an empty string, so the log lines still build.
juce::String gl_string (GLenum name)
{
    const auto* text = reinterpret_cast<const char*> (juce::gl::glGetString (name));
    return text != nullptr ? juce::String (text) : juce::String();
}
}

OGLConfigurator::OGLConfigurator (const Logging& owner) : logging (owner)
{
}

// Clearing the weak references first makes a DetachContextMessage still queued find no
// configurator, so it leaves the context alone once this object is gone.
OGLConfigurator::~OGLConfigurator()
{
    masterReference.clear();
    if (context != nullptr)
        context->detach();
    context.reset();
}

// A context from an earlier attach is detached and replaced. The new one asks for OpenGL 3.2 and
// repaints only on demand. An already current context is only logged, not refused.
void OGLConfigurator::attach (juce::Component& component)
{
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
        log_static_error ("There is already an active OpenGLContext in this thread!");
    if (context != nullptr)
        context->detach();
    context = std::make_unique<juce::OpenGLContext>();
    context->setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    context->setTextureMagnificationFilter (juce::OpenGLContext::linear);
    context->setContinuousRepainting (false);
    context->attachTo (component);
}

// Meant to run on the OpenGL thread with this context current. has_vertex_arrays comes from
// whether the glBindVertexArray entry point was loaded.
OGLConfigurator::DriverInfo OGLConfigurator::read_driver_info()
{
    DriverInfo info;
    GLint major = 0, minor = 0;
    juce::gl::glGetIntegerv (juce::gl::GL_MAJOR_VERSION, &major);
    juce::gl::glGetIntegerv (juce::gl::GL_MINOR_VERSION, &minor);
    info.major = major;
    info.minor = minor;
    info.has_vertex_arrays = juce::gl::glBindVertexArray != nullptr;
    info.vendor = gl_string (juce::gl::GL_VENDOR);
    info.renderer = gl_string (juce::gl::GL_RENDERER);
    info.version = gl_string (juce::gl::GL_VERSION);
    info.shading = gl_string (juce::gl::GL_SHADING_LANGUAGE_VERSION);
    return info;
}

// After a removal every call returns false without logging. For example, major 2 sets removed and
// status 2 and posts the detach to the message thread. Major 4 with vertex arrays logs and sets
// status 1 on the first call, and later calls just return true.
bool OGLConfigurator::check_driver (const DriverInfo& info)
{
    if (removed.load())
        return false;
    if (info.major < 3 || ! info.has_vertex_arrays)
    {
        log_static ("OpenGL - forcibly removed context because card/version is not supported:");
        report_driver_once (info);
        removed = true;
        status = 2;
        (new DetachContextMessage (this))->post();
        return false;
    }
    if (! logged)
    {
        logged = true;
        log_static ("OpenGL - detected supported card and driver:");
        report_driver_once (info);
        status = 1;
    }
    return status == 1;
}

// The context is moved out of the configurator before detach, so configurator.context is already
// null while the detach runs; the local destroys it at the end of the block.
void OGLConfigurator::DetachContextMessage::messageCallback()
{
    if (auto* c = configurator.get())
    {
        auto context = std::move (c->context);
        if (context != nullptr)
            context->detach();
    }
}

// The colours are resolved before back_argb is seeded, so the first OpenGL clear already uses the
// panel colour. The timer starts in every case, but the renderer is set only when OpenGL is
// allowed and attach produced a context.
OGL_Layout::OGL_Layout (PluginUi* editor, const Logging& owner, bool disabled, const LayoutGeometry& geometry)
    : Layoutable (editor, *this, geometry), Logging (owner), configurator (owner)
{
    back_clr.resolve();
    grip_light_clr.resolve();
    grip_dark_clr.resolve();
    back_argb = back_clr.get().getARGB();
    open_gl_disabled = disabled;
    if (open_gl_disabled)
        log ("open_gl disabled in plugin settings - no try to activate opengl.");
    startTimer (timer_period);
    if (! open_gl_disabled)
    {
        configurator.attach (*this);
        if (configurator.context != nullptr)
        {
            log ("OpenGL - trying to activate ... ");
            configurator.context->setRenderer (this);
            log ("OpenGL - masterlayout has been set as renderer.");
        }
    }
    setOpaque (true);
    add_float_param ("corner_size", &corner_size);
}

// The context is detached before the links are removed and the context is reset, so renderer
// callbacks stop first; the timer stops last.
OGL_Layout::~OGL_Layout()
{
    if (configurator.context != nullptr)
        configurator.context->detach();
    unlink_all();
    configurator.context.reset();
    stopTimer();
}

// The driver is checked only when the current context is this layout's own. driver_supported is
// set on success and never cleared here.
void OGL_Layout::newOpenGLContextCreated()
{
    log ("OpenGL - created context with supported shader language version: "
         + juce::String (juce::OpenGLShaderProgram::getLanguageVersion()));
    if (configurator.context != nullptr && juce::OpenGLContext::getCurrentContext() == configurator.context.get())
        if (configurator.check_driver (OGLConfigurator::read_driver_info()))
            driver_supported = true;
}

// Does nothing until the driver check has passed; after that it clears to the ARGB value that
// paint last copied.
void OGL_Layout::renderOpenGL()
{
    if (! is_open_gl_in_use())
        return;
    juce::OpenGLHelpers::clear (juce::Colour (back_argb.load()));
}

// Refreshes back_argb, then draws the background and four pairs of diagonal grip lines at the
// lower right. Example: width 1000 and corner_size 0.02 give c = 20 and thickness t = 1.5; e runs
// 0, 0.3, 0.6, 0.9, and each dark line sits t past its light one.
void OGL_Layout::paint (juce::Graphics& g)
{
    back_argb = back_clr.get().getARGB();
    if (background_painter)
        background_painter (g, *this);
    else
        g.fillAll (back_clr.get());

    const float w = (float) getWidth(), h = (float) getHeight();
    const float c = w * corner_size;
    const float t = 0.075f * c;
    for (float e = 0.0f; e < 1.0f; e += 0.3f)
    {
        g.setColour (grip_light_clr.get());
        g.drawLine (w - c + e * c, h + 1.0f, w + 1.0f, h - c + e * c, t);
        g.setColour (grip_dark_clr.get());
        g.drawLine (w - c + e * c + t, h + 1.0f, w + 1.0f, h - c + e * c + t, t);
    }
}

void OGL_Layout::resized()
{
    // Every child gets the full local bounds, which set_bounds_inside_margins then narrows.
    for (auto* child : getChildren())
        set_bounds_inside_margins (child, getLocalBounds());
}

// Repaints once when the host switches to the foreground. The countdown starts at -1, so the first
// tick repaints and reloads it to 2000 / 100 = 20; after that a periodic repaint comes every 21
// ticks.
void OGL_Layout::timerCallback()
{
    const bool foreground = foreground_state();
    if (! host_in_foreground && foreground)
        repaint();
    host_in_foreground = foreground;
    if (--repaint_countdown < 0)
    {
        repaint();
        repaint_countdown = repaint_period / timer_period;
    }
}
}
