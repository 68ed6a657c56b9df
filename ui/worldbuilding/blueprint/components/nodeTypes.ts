/** The card drawn for each node type. Kept in one constant so the canvas never sees a new table. */
import type { NodeTypes } from '@xyflow/react';
import { GroupNode } from './nodes/GroupNode';
import { ImageNode } from './nodes/ImageNode';
import { PlaylistNode } from './nodes/PlaylistNode';
import { PostItNode } from './nodes/PostItNode';
import { PreviewCardNode } from './nodes/PreviewCardNode';
import { VideoNode } from './nodes/VideoNode';
import { WikiCardNode } from './nodes/WikiCardNode';

export const NODE_COMPONENTS: NodeTypes = {
  characterNode: WikiCardNode,
  locationNode: WikiCardNode,
  powerNode: WikiCardNode,
  factionNode: WikiCardNode,
  bestiaryNode: WikiCardNode,
  floraNode: WikiCardNode,
  artifactNode: WikiCardNode,
  default: WikiCardNode,
  noteNode: PreviewCardNode,
  chapterNode: PreviewCardNode,
  postItNode: PostItNode,
  imageNode: ImageNode,
  youtubeNode: VideoNode,
  playlistNode: PlaylistNode,
  group: GroupNode,
};
