-- Project pictures (wiki entries, board cards) are the project's, not the
-- uploader's: any writer of the project may replace an entry's picture or
-- delete the entry, so any of them must be able to remove the old file too,
-- or every such change by a co-writer leaves an orphan behind. Readers, event
-- organisers and strangers still cannot. Adding and overwriting stay with the
-- uploader. The buckets are public, so seeing the project's objects in order
-- to remove them reveals nothing new.
drop policy if exists nerith_project_assets_select on storage.objects;
create policy nerith_project_assets_select on storage.objects
  for select to authenticated
  using (bucket_id in ('wiki_assets', 'wiki-assets', 'blueprint_assets')
         and app_private.writable_asset_project(bucket_id, name) is not null);

drop policy if exists nerith_project_assets_delete on storage.objects;
create policy nerith_project_assets_delete on storage.objects
  for delete to authenticated
  using (bucket_id in ('wiki_assets', 'wiki-assets', 'blueprint_assets')
         and app_private.writable_asset_project(bucket_id, name) is not null);
