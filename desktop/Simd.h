#pragma once
// Whether the drawing code may use the processor's wide (AVX2) instructions: looked up once, and
// switched off by tests to check the narrow (SSE2) forms, which are what machines without them run.
namespace mt::desktop {

bool wideSimd();
void setWideSimd(bool on);  // on only where the processor has them

}  // namespace mt::desktop
