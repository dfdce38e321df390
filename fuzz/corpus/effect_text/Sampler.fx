uniform sampler2D s : register(s0) = sampler_state
{ Texture = (t); MinFilter = Linear; };
texture2D t < string n = "a;"; >;
/* c */ technique X < int a = 1; > { pass { VertexShader = NULL; Sampler[0] = (s); } }
