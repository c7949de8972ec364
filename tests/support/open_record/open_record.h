#pragma once

/* Files created under one folder, with the mode asked for at their creation (see open_record.c). */
#ifdef __cplusplus
extern "C" {
#endif

/* Starts recording the creations of files whose path starts with `folder` (an absolute path). */
void open_record_start(const char* folder);
void open_record_stop(void);
/* Creations recorded since the start. */
int open_record_count(void);
/* The mode asked for at the creation `index`, in order. */
unsigned open_record_mode(int index);

#ifdef __cplusplus
}
#endif
