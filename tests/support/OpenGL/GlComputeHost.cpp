#include "support/OpenGL/GlComputeHost.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"

namespace TestSupport::OpenGL {
namespace {

using Tarnvale::Common::InvalidOperationException;

class Context {
public:
    static Context& Get() {
        static Context context;
        return context;
    }

    std::string RendererName;
    std::set<std::string, std::less<>> Extensions;

private:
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
        if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) != EGL_TRUE) {
            throw InvalidOperationException("EGL cannot make the context current without a surface.");
        }
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        RendererName = renderer != nullptr ? renderer : "";
        if (RendererName.find("llvmpipe") == std::string::npos) {
            throw InvalidOperationException("The OpenGL context is not llvmpipe but \"" + RendererName + "\".");
        }
        GLint extensions = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
        for (GLint i = 0; i < extensions; ++i) {
            Extensions.emplace(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))));
        }
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
};

void CheckGl(std::string_view step) {
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        throw InvalidOperationException("OpenGL error " + std::to_string(error) + " at " + std::string(step) + ".");
    }
}

// Deletes the objects of one run in reverse order of creation.
class Cleanup {
public:
    Cleanup() = default;
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;
    ~Cleanup() {
        for (auto action = actions_.rbegin(); action != actions_.rend(); ++action) {
            (*action)();
        }
    }
    void Add(std::function<void()> action) { actions_.push_back(std::move(action)); }

private:
    std::vector<std::function<void()>> actions_;
};

GLuint MakeBuffer(Cleanup& cleanup, const void* data, std::size_t size) {
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    cleanup.Add([buffer] { glDeleteBuffers(1, &buffer); });
    glNamedBufferData(buffer, static_cast<GLsizeiptr>(size), data, GL_DYNAMIC_COPY);
    CheckGl("creating a buffer");
    return buffer;
}

GLuint MakeProgram(Cleanup& cleanup, const std::string& source) {
    GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
    cleanup.Add([shader] { glDeleteShader(shader); });
    const char* text = source.c_str();
    const auto length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        std::string log(16384, '\0');
        GLsizei written = 0;
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), &written, log.data());
        log.resize(static_cast<std::size_t>(written));
        throw InvalidOperationException("llvmpipe refuses the shader:\n" + log);
    }
    GLuint program = glCreateProgram();
    cleanup.Add([program] { glDeleteProgram(program); });
    glAttachShader(program, shader);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        std::string log(16384, '\0');
        GLsizei written = 0;
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), &written, log.data());
        log.resize(static_cast<std::size_t>(written));
        throw InvalidOperationException("llvmpipe cannot link the shader:\n" + log);
    }
    return program;
}

} // namespace

std::string Renderer() { return Context::Get().RendererName; }

bool HasExtension(std::string_view name) { return Context::Get().Extensions.contains(name); }

Vulkan::ExecutionOutput Execute(const std::string& source, const Vulkan::ResourceDescription& resources,
                                const Vulkan::ExecutionInputs& inputs, const Vulkan::StorageBufferMode& mode) {
    Context::Get();
    Vulkan::PreparedBuffers prepared = Vulkan::PrepareBuffers(resources, inputs, mode);
    // Errors left from an earlier run belong to it.
    while (glGetError() != GL_NO_ERROR) {
    }
    Cleanup cleanup;
    GLuint program = MakeProgram(cleanup, source);

    GLuint support = MakeBuffer(cleanup, prepared.Support.data(), prepared.Support.size());
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, support);
    for (const auto& [binding, words] : prepared.ConstantBuffers) {
        GLuint buffer = MakeBuffer(cleanup, words.data(), words.size() * 4);
        glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), buffer);
    }
    std::vector<GLuint> storage;
    for (const Vulkan::PreparedStorageBuffer& buffer : prepared.StorageBuffers) {
        const std::vector<uint32_t>& initial = inputs.StorageBuffers[buffer.Input].Initial;
        GLuint name = MakeBuffer(cleanup, initial.data(), initial.size() * 4);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(buffer.Binding), name);
        storage.push_back(name);
    }
    CheckGl("binding the buffers");

    glUseProgram(program);
    glDispatchCompute(inputs.Grid.X, inputs.Grid.Y, inputs.Grid.Z);
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT);
    glFinish();
    CheckGl("the dispatch");
    glUseProgram(0);

    Vulkan::ExecutionOutput output;
    output.StorageBuffers.resize(inputs.StorageBuffers.size());
    for (std::size_t i = 0; i < prepared.StorageBuffers.size(); ++i) {
        const Vulkan::PreparedStorageBuffer& buffer = prepared.StorageBuffers[i];
        Vulkan::StorageBufferOutput& result = output.StorageBuffers[buffer.Input];
        result.Binding = buffer.Binding;
        result.Address = buffer.Address;
        result.Words.resize(inputs.StorageBuffers[buffer.Input].Initial.size());
        glGetNamedBufferSubData(storage[i], 0, static_cast<GLsizeiptr>(result.Words.size() * 4), result.Words.data());
    }
    CheckGl("reading the storage buffers back");
    return output;
}

} // namespace TestSupport::OpenGL
