#version 450
// The support buffer at binding 0, declared with the translator's member
// offsets (every member in its own 16-byte slot, so point_size sits at 1392
// rather than where std140 would pack it): one invocation copies its fields
// into a storage buffer.
layout(local_size_x = 1) in;

layout(std140, set = 0, binding = 0) uniform support_buffer_block {
    uint alpha_test;
    uint is_bgra[8];
    vec4 viewport_inverse;
    vec4 viewport_size;
    int frag_scale_count;
    float render_scale[73];
    ivec4 tfe_offset;
    int tfe_vertex_count;
    layout(offset = 1392) float point_size;
} support_buffer;

layout(std430, set = 0, binding = 1) buffer cp_s0_block { uint data[]; } cp_s0;

void main() {
    uint n = 0u;
    cp_s0.data[n++] = support_buffer.alpha_test;
    for (int i = 0; i < 8; ++i) {
        cp_s0.data[n++] = support_buffer.is_bgra[i];
    }
    for (int i = 0; i < 4; ++i) {
        cp_s0.data[n++] = floatBitsToUint(support_buffer.viewport_inverse[i]);
    }
    for (int i = 0; i < 4; ++i) {
        cp_s0.data[n++] = floatBitsToUint(support_buffer.viewport_size[i]);
    }
    cp_s0.data[n++] = uint(support_buffer.frag_scale_count);
    cp_s0.data[n++] = floatBitsToUint(support_buffer.render_scale[0]);
    cp_s0.data[n++] = floatBitsToUint(support_buffer.render_scale[1]);
    cp_s0.data[n++] = floatBitsToUint(support_buffer.render_scale[72]);
    for (int i = 0; i < 4; ++i) {
        cp_s0.data[n++] = uint(support_buffer.tfe_offset[i]);
    }
    cp_s0.data[n++] = uint(support_buffer.tfe_vertex_count);
    cp_s0.data[n++] = floatBitsToUint(support_buffer.point_size);
}
