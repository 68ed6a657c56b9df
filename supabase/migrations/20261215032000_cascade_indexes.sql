-- Deleting a chapter detaches its tallies and deleting an account detaches the
-- chapters and comparator figures it made in other writers' projects; these
-- indexes keep those cascades from scanning whole tables.
create index if not exists writing_sessions_chapter_idx on public.writing_sessions (chapter_id);
create index if not exists chapters_user_idx on public.chapters (user_id);
create index if not exists comparator_characters_user_idx on public.comparator_characters (user_id);
create index if not exists event_password_passes_user_idx on app_private.event_password_passes (user_id);
