/*
 * Runs one compute shader per call, from source text to the words and images it leaves behind.
 * Execute first makes the context current, since each GL call after it depends on that, then
 * links, creates, binds, dispatches and reads back. One Cleanup owns the GL objects of the run, so
 * they are freed on return and on an exception alike.
 */
#include "support/OpenGL/GlComputeHost.h"

#include <vector>

#include "support/OpenGL/GlTextures.h"

namespace TestSupport::OpenGL {
namespace {

// Deletion is registered before the data is uploaded, so a failed upload, which CheckGl turns into
// an exception, still frees the buffer.
GLuint MakeBuffer(Cleanup& cleanup, const void* data, std::size_t size) {
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    cleanup.Add([buffer] { glDeleteBuffers(1, &buffer); });
    glNamedBufferData(buffer, static_cast<GLsizeiptr>(size), data, GL_DYNAMIC_COPY);
    CheckGl("creating a buffer");
    return buffer;
}

} // namespace

Vulkan::ExecutionOutput Execute(const std::string& source, const Vulkan::ResourceDescription& resources,
                                const Vulkan::ExecutionInputs& inputs, const Vulkan::StorageBufferMode& mode) {
    MakeCurrent();
    Vulkan::PreparedBuffers prepared = Vulkan::PrepareBuffers(resources, inputs, mode);
    Cleanup cleanup;
    GLuint program = LinkProgram(cleanup, {{GL_COMPUTE_SHADER, source}});
    // Made before the buffers are bound: filling a multisample texture takes
    // a dispatch of its own.
    GlTextures textures(cleanup, resources, inputs.Textures, inputs.Images);

    GLuint support = MakeBuffer(cleanup, prepared.Support.data(), prepared.Support.size());
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, support);
    for (const auto& [binding, words] : prepared.ConstantBuffers) {
        GLuint buffer = MakeBuffer(cleanup, words.data(), words.size() * 4);
        glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), buffer);
    }
    // Runs parallel to prepared.StorageBuffers: storage[i] is the GL name of entry i, which the
    // read-back relies on.
    std::vector<GLuint> storage;
    for (const Vulkan::PreparedStorageBuffer& buffer : prepared.StorageBuffers) {
        const std::vector<uint32_t>& initial = inputs.StorageBuffers[buffer.Input].Initial;
        GLuint name = MakeBuffer(cleanup, initial.data(), initial.size() * 4);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(buffer.Binding), name);
        storage.push_back(name);
    }
    CheckGl("binding the buffers");
    textures.Bind();

    glUseProgram(program);
    glDispatchCompute(inputs.Grid.X, inputs.Grid.Y, inputs.Grid.Z);
    // Shader writes are not ordered against later reads by themselves; the buffer and texture
    // update bits make them visible to the copies below.
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT);
    glFinish();
    CheckGl("the dispatch");
    glUseProgram(0);

    Vulkan::ExecutionOutput output;
    output.StorageBuffers.resize(inputs.StorageBuffers.size());
    for (std::size_t i = 0; i < prepared.StorageBuffers.size(); ++i) {
        const Vulkan::PreparedStorageBuffer& buffer = prepared.StorageBuffers[i];
        // Results go by input position, not by i: if entry 0 has Input 2, storage[0] fills output
        // 2. Inputs without a prepared buffer keep a default entry.
        Vulkan::StorageBufferOutput& result = output.StorageBuffers[buffer.Input];
        result.Binding = buffer.Binding;
        result.Address = buffer.Address;
        result.Words.resize(inputs.StorageBuffers[buffer.Input].Initial.size());
        glGetNamedBufferSubData(storage[i], 0, static_cast<GLsizeiptr>(result.Words.size() * 4), result.Words.data());
    }
    CheckGl("reading the storage buffers back");
    output.Images = textures.ReadImages();
    return output;
}

} // namespace TestSupport::OpenGL
