#pragma once
// The built-in logo: a 512 x 512 RGBA PNG as one base64 line (standard
// alphabet). tools/make_logo.cpp draws it and prints this text.
namespace branding {

extern const char* const EMBEDDED_LOGO_PNG_BASE64;

}  // namespace branding
