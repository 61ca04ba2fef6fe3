// Per-draw material constants of the Model and Selected model programs.
layout(std140, set = 0, binding = 1) uniform MaterialConstants {
  vec4 diffuse;
  vec4 ambient;
  vec4 specular;
  vec4 opacity;  // x: the model's opacity
} material;

// The colour the texture is multiplied with. A material whose diffuse colour is all zero (a
// textured COLLADA material keeps its colour in the texture; a primitive list without material)
// shows its texture, or white, unchanged; a diffuse alpha of 0 counts as opaque.
vec4 MaterialColor() {
  float hasColor = step(1e-6, dot(abs(material.diffuse.rgb), vec3(1.0)));
  vec3 rgb = mix(vec3(1.0), material.diffuse.rgb, hasColor);
  float alpha = mix(1.0, material.diffuse.a, step(1e-6, material.diffuse.a));
  return vec4(rgb, alpha);
}
