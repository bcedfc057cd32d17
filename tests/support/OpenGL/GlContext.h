#pragma once
// The OpenGL context of the tests: OpenGL 4.5 core on Mesa's llvmpipe, made
// through EGL's surfaceless platform (no display, no window), once per
// process on first use; and the pieces the hosts share.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

namespace TestSupport::OpenGL {

// Makes the context current, creating it first when needed. A context that
// cannot be made, or one that is not llvmpipe, is an InvalidOperationException.
void MakeCurrent();

// The context's renderer and whether it has an extension.
std::string Renderer();
bool HasExtension(std::string_view name);

// InvalidOperationException naming the step when GL reports an error.
void CheckGl(std::string_view step);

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

// Compiles every (shader type, source) and links them into one program; the
// driver's log of a refusal is an InvalidOperationException.
GLuint LinkProgram(Cleanup& cleanup, const std::vector<std::pair<GLenum, std::string>>& shaders);

// Links a vertex and a fragment shader and draws one triangle of three
// vertices (without vertex buffers: attributes read their defaults) into a
// 16 x 16 framebuffer of four colour targets; GL errors are
// InvalidOperationExceptions.
void Draw(const std::string& vertex, const std::string& fragment);

} // namespace TestSupport::OpenGL
