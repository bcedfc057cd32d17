/*
 * Holds the single OpenGL context of the process and the steps that its users share: error checks,
 * program linking and a plain draw. The first use of the context creates it, and a failed creation
 * throws. The free functions reach it through Context::Get, while CheckGl and LinkProgram talk to
 * GL directly and so need MakeCurrent to have run on the calling thread. GL objects are handed to
 * a Cleanup as soon as they exist, which frees them when a later step throws.
 */
#include "support/OpenGL/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <set>

#include "Tarnvale.Common/Exceptions.h"

namespace TestSupport::OpenGL {
namespace {

using Tarnvale::Common::InvalidOperationException;

class Context {
public:
    // Kept to the end of the process: terminating EGL unloads the driver,
    // and the leak checker could then no longer tell the driver's own blocks
    // from the tests' (see the suppressions in support/Vulkan/ComputeDevice).
    static Context& Get() {
        // If the constructor throws, the static counts as uninitialised, so the next call tries
        // again instead of returning a broken context.
        static Context* context = new Context();
        return *context;
    }

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // EGL binds a context per thread and lets it be current on one thread at a time, so a call
    // fails while another thread still holds it.
    void MakeCurrent() {
        if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) != EGL_TRUE) {
            throw InvalidOperationException("EGL cannot make the context current without a surface.");
        }
    }

    std::string RendererName;
    std::set<std::string, std::less<>> Extensions;

private:
    // The order is fixed: the environment variable must be set before EGL loads a driver, and the
    // GL queries at the end need the context to be current. The last argument of setenv, 0, keeps
    // a value that is already set, so the renderer name is checked afterwards as well.
    Context() {
        // llvmpipe whatever GPU the machine has.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY || eglInitialize(display_, nullptr, nullptr) != EGL_TRUE) {
            throw InvalidOperationException("EGL has no surfaceless display (is libegl-mesa0 installed?).");
        }
        if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
            throw InvalidOperationException("EGL cannot bind the OpenGL API.");
        }
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // Finding no config is not an error here: the context is then requested without one, which
        // works because no surface is ever attached.
        if (eglChooseConfig(display_, configAttributes, &config, 1, &count) != EGL_TRUE || count == 0) {
            config = nullptr; // EGL_KHR_no_config_context
        }
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                            4,
                                            EGL_CONTEXT_MINOR_VERSION,
                                            5,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                            EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
        if (context_ == EGL_NO_CONTEXT) {
            throw InvalidOperationException("EGL cannot make an OpenGL 4.5 core context.");
        }
        MakeCurrent();
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        RendererName = renderer != nullptr ? renderer : "";
        if (RendererName.find("llvmpipe") == std::string::npos) {
            throw InvalidOperationException("The OpenGL context is not llvmpipe but \"" + RendererName + "\".");
        }
        GLint extensions = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
        // A core profile lists extensions one index at a time; the single string of older GL is
        // not available there.
        for (GLint i = 0; i < extensions; ++i) {
            Extensions.emplace(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))));
        }
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
};

// GL reports the length without the terminating zero, so the resize drops the unused tail. A log
// longer than the buffer is cut at 16383 characters, and an empty one gives an empty string.
std::string InfoLog(GLuint object, bool isProgram) {
    std::string log(16384, '\0');
    GLsizei written = 0;
    if (isProgram) {
        glGetProgramInfoLog(object, static_cast<GLsizei>(log.size()), &written, log.data());
    } else {
        glGetShaderInfoLog(object, static_cast<GLsizei>(log.size()), &written, log.data());
    }
    log.resize(static_cast<std::size_t>(written));
    return log;
}

} // namespace

// Clearing the error flags matters because CheckGl would otherwise blame the first step of this
// run for an old error.
void MakeCurrent() {
    Context::Get().MakeCurrent();
    // Errors left from an earlier run belong to it.
    while (glGetError() != GL_NO_ERROR) {
    }
}

std::string Renderer() { return Context::Get().RendererName; }

bool HasExtension(std::string_view name) { return Context::Get().Extensions.contains(name); }

// GL keeps an error until it is read, so the step named may cover each call since the previous
// check, not just the last one.
void CheckGl(std::string_view step) {
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        throw InvalidOperationException("OpenGL error " + std::to_string(error) + " at " + std::string(step) + ".");
    }
}

// A refused shader or a failed link raises no GL error, so both statuses are asked for explicitly.
// Cleanup deletes the shaders before the program; GL only marks an attached shader and frees it
// once the program is gone.
GLuint LinkProgram(Cleanup& cleanup, const std::vector<std::pair<GLenum, std::string>>& shaders) {
    GLuint program = glCreateProgram();
    cleanup.Add([program] { glDeleteProgram(program); });
    for (const auto& [type, source] : shaders) {
        GLuint shader = glCreateShader(type);
        cleanup.Add([shader] { glDeleteShader(shader); });
        const char* text = source.c_str();
        const auto length = static_cast<GLint>(source.size());
        glShaderSource(shader, 1, &text, &length);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE) {
            throw InvalidOperationException("llvmpipe refuses the shader:\n" + InfoLog(shader, false));
        }
        glAttachShader(program, shader);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        throw InvalidOperationException("llvmpipe cannot link the program:\n" + InfoLog(program, true));
    }
    CheckGl("linking the program");
    return program;
}

// The pixels are not read back: the draw passes when both shaders link and GL reports no error.
void Draw(const std::string& vertex, const std::string& fragment) {
    MakeCurrent();
    Cleanup cleanup;
    GLuint program = LinkProgram(cleanup, {{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}});

    GLuint framebuffer = 0;
    glCreateFramebuffers(1, &framebuffer);
    cleanup.Add([framebuffer] { glDeleteFramebuffers(1, &framebuffer); });
    std::vector<GLenum> attachments;
    for (GLenum i = 0; i < 4; ++i) {
        GLuint texture = 0;
        glCreateTextures(GL_TEXTURE_2D, 1, &texture);
        cleanup.Add([texture] { glDeleteTextures(1, &texture); });
        glTextureStorage2D(texture, 1, GL_RGBA32F, 16, 16);
        glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0 + i, texture, 0);
        attachments.push_back(GL_COLOR_ATTACHMENT0 + i);
    }
    glNamedFramebufferDrawBuffers(framebuffer, static_cast<GLsizei>(attachments.size()), attachments.data());
    if (glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        throw InvalidOperationException("The draw framebuffer is not complete.");
    }
    // A core profile refuses to draw without a vertex array bound, even when no attribute uses a
    // buffer.
    GLuint vertexArray = 0;
    glCreateVertexArrays(1, &vertexArray);
    cleanup.Add([vertexArray] { glDeleteVertexArrays(1, &vertexArray); });
    // The support buffer, zero, for the shaders that read it.
    std::vector<uint8_t> zeros(65536, 0);
    GLuint support = 0;
    glCreateBuffers(1, &support);
    cleanup.Add([support] { glDeleteBuffers(1, &support); });
    glNamedBufferData(support, static_cast<GLsizeiptr>(zeros.size()), zeros.data(), GL_STATIC_DRAW);
    CheckGl("making the framebuffer");

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, 16, 16);
    glBindVertexArray(vertexArray);
    // One zero buffer serves bindings 0 to 7, so a uniform block at each of them reads zeros.
    for (GLuint binding = 0; binding < 8; ++binding) {
        glBindBufferBase(GL_UNIFORM_BUFFER, binding, support);
    }
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFinish();
    glUseProgram(0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    CheckGl("the draw");
}

} // namespace TestSupport::OpenGL
