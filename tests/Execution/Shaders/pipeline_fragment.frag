#version 450
// A fragment stage beside pipeline_vertex.vert: the same constant-buffer binding
// kind at binding 1, a storage buffer and a combined texture of its own, and
// colour outputs at locations 0 and 2 (location 1 is left unused).
layout(location = 0) in vec4 in_colour;
layout(location = 1) flat in int in_index;

layout(std140, set = 0, binding = 1) uniform fp_c1_block { vec4 data[4096]; } fp_c1;
layout(std430, set = 0, binding = 2) buffer fp_s0_block { uint data[]; } fp_s0;
layout(set = 0, binding = 3) uniform sampler2D fp_t_2d;

layout(location = 0) out vec4 out_colour;
layout(location = 2) out uvec4 out_bits;

void main() {
    out_colour = in_colour * fp_c1.data[in_index] + texture(fp_t_2d, in_colour.xy);
    out_bits = uvec4(fp_s0.data[in_index], uint(in_index), 0u, 1u);
}
