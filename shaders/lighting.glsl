// Shading of model surfaces: a soft hemisphere ambient, the sun as a wrapped diffuse light of the
// frame's light colour and intensity, a weak fill light from the viewer so faces turned away
// from the sun keep their shape, and a Blinn highlight from the material's specular colour.
// Back faces are lit from their visible side.

vec3 ShadeSurface(vec3 baseColor, vec3 specularColor, vec3 viewNormal, vec3 viewPosition) {
  vec3 n = normalize(viewNormal);
  vec3 v = normalize(-viewPosition);
  if (dot(n, v) < 0.0) n = -n;
  vec3 sun = frame.sunEye.xyz / max(length(frame.sunEye.xyz), 1e-6);
  vec3 l = (vec4(sun, 0.0) * frame.view).xyz;
  vec3 up = normalize((vec4(0.0, 0.0, 1.0, 0.0) * frame.view).xyz);
  float intensity = frame.light.w;
  float diffuse = max(dot(n, l) * 0.75 + 0.25, 0.0);
  float fill = max(dot(n, v), 0.0);
  float sky = 0.5 + 0.5 * dot(n, up);
  vec3 ambient = mix(vec3(0.26, 0.24, 0.23), vec3(0.40, 0.42, 0.46), sky);
  vec3 h = normalize(l + v);
  float highlight = pow(max(dot(n, h), 0.0), 40.0) * intensity;
  vec3 lit = baseColor * (ambient + frame.light.rgb * intensity * diffuse * 0.8 + 0.28 * fill);
  return lit + specularColor * highlight * 0.35;
}
