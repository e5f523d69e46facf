#pragma once
// Production library: the one export that t4kvrtool calls.
#ifdef __cplusplus
extern "C" {
#endif

// 0 when password (a zero-terminated byte string) is the production
// password, any other value when it is not, when no production password is
// configured, or when the configuration is damaged.
__attribute__((visibility("default"))) int checkProdPassword(const char* password);

#ifdef __cplusplus
}
#endif
