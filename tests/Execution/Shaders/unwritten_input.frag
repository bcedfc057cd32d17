#version 450
// Reads a location pipeline_vertex.vert does not write: the pipeline must fail.
layout(location = 0) in vec4 in_colour;
layout(location = 5) in vec4 in_missing;

layout(location = 0) out vec4 out_colour;

void main() {
    out_colour = in_colour + in_missing;
}
