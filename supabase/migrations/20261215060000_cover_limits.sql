-- Covers are pictures of at most 10 MiB, the same limit the project dialog
-- checks, so a client that skips the dialog cannot fill the bucket with
-- anything else.
update storage.buckets
set file_size_limit = 10485760, allowed_mime_types = array['image/*']
where id = 'covers';
