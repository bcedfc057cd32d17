#version 450
// A vertex stage whose binding 1 is a storage buffer, where
// pipeline_fragment.frag has a constant buffer at binding 1.
layout(location = 0) in vec4 in_position;

layout(std430, set = 0, binding = 1) readonly buffer vp_s0_block { vec4 data[]; } vp_s0;

layout(location = 0) out vec4 out_colour;
layout(location = 1) flat out int out_index;

void main() {
    gl_Position = in_position;
    out_colour = vp_s0.data[gl_VertexIndex];
    out_index = gl_VertexIndex;
}
